// Query texts and the condition nodes of definitions, and collection on
// contact.

#include "engine/deffile/NDefFile.h"
#include "engine/entity/NDeleteComponent.h"
#include "engine/entity/NInteractionInterface.h"
#include "engine/logic/NLogicApplicator.h"
#include "engine/logic/NLogicCore.h"
#include "engine/logic/NLogicTokens.h"

namespace {

// Each function holds its name in a local static, interned on the first call and without case, so
// the comparisons below match any letter case by comparing names, not characters.
#define LOGIC_NAME(Function, Text)                \
  const NHashedString& Function() {               \
    static const NHashedString name(Text, false); \
    return name;                                  \
  }
LOGIC_NAME(TextKey, "Text")
LOGIC_NAME(ConditionName, "Condition")
LOGIC_NAME(ExpressionName, "Expression")
LOGIC_NAME(CombinationName, "Combination")
LOGIC_NAME(LogicKey, "Logic")
LOGIC_NAME(EqWord, "eq")
LOGIC_NAME(NeWord, "ne")
LOGIC_NAME(LtWord, "lt")
LOGIC_NAME(LeWord, "le")
LOGIC_NAME(GtWord, "gt")
LOGIC_NAME(GeWord, "ge")
#undef LOGIC_NAME

// The first child of the name, or null.
const NDefFileNode* FirstQueryChild(const NDefFileNode& node, NHashedString name) {
  for (const NDefFileNode& child : node.Children)
    if (child.Name == name) return &child;
  return nullptr;
}

}  // namespace

bool NLogicCore::QueryAmbiguous(const NDefFileNode& node, NHandle self, NHandle other) {
  // A "Text" key decides alone: even when it answers false, a "Condition" child beside it is not
  // read.
  if (const NString* text = node.Keys(TextKey())) return Query(*text, self, other);
  if (const NDefFileNode* condition = FirstQueryChild(node, ConditionName()))
    return QueryConditionNode(*condition, self, other);
  return false;
}

bool NLogicCore::QueryConditionNode(const NDefFileNode& node, NHandle self, NHandle other) {
  if (const NDefFileNode* expression = FirstQueryChild(node, ExpressionName())) {
    const NString* text = expression->Keys(TextKey());
    return text && Query(*text, self, other);
  }
  const NDefFileNode* combination = nullptr;
  for (const NDefFileNode& child : node.Children) {
    // A "Combination" without "Logic" is passed over and the search goes on, so the key read after
    // the loop is certain to exist.
    if (child.Name == CombinationName() && child.Keys(LogicKey())) {
      combination = &child;
      break;
    }
  }
  if (!combination) return false;
  const NString& logic = *combination->Keys(LogicKey());
  // This flag is both the operator and the starting answer, so a combination without "Expression"
  // children answers true for "AND" and false for "OR".
  const bool all = logic ^ "AND";
  if (!all && !(logic ^ "OR")) return false;
  // Expressions are evaluated only until one decides: AND stops at the
  // first false, OR at the first true.
  bool answer = all;
  for (const NDefFileNode& child : combination->Children) {
    if (child.Name != ExpressionName()) continue;
    // The child may hold a "Condition" of its own, which leads back into QueryConditionNode, so
    // combinations can nest.
    answer = QueryAmbiguous(child, self, other);
    // With "OR" and children answering false, true, false, the first equals the flag and the loop
    // goes on, the second differs and ends it with true, and the third never runs.
    if (answer != all) break;
  }
  return answer;
}

bool NLogicCore::Query(const NString& text, NHandle self, NHandle other) {
  // Each nesting level reads its own list, so a callback that runs another
  // query still finds its tokens afterwards.
  NLogicTokens level;
  const KeptText& entry = level.Of(text);
  if (entry.tokens.empty()) return false;
  bool answer = false;
  // The return value says whether the name was known and the answer comes back separately, so a
  // known query that answers false is not read again as a comparison.
  if (NLogicApplicator::RunQuery(answer, entry.name, entry.tokens, self, other)) return answer;
  return QueryOperator(entry.tokens, self, other);
}

bool NLogicCore::QueryOperator(const NUtilVector<NString>& tokens, NHandle self, NHandle other) {
  return QueryOperatorAt(tokens, 0, self, other);
}

bool NLogicCore::QueryOperatorAt(const NUtilVector<NString>& tokens, unsigned first, NHandle self,
                                 NHandle other) {
  // The size is tested first because the unsigned subtraction would wrap below three. With five
  // tokens, first may be 0 to 2, and 2 reads tokens 2, 3 and 4.
  if (tokens.size() < 3 || first > tokens.size() - 3) return false;
  const NHashedString op = tokens[first + 1].GetHashed(false);
  GenericData left;
  GenericData right;
  GetDataFromLiteralOrVariable(self, other, tokens[first], left);
  GetDataFromLiteralOrVariable(self, other, tokens[first + 2], right);
  // The left side sets the type: in "Coins ge 10.5" with an Int Coins, the Float 10.5 is cast to
  // Int before comparing.
  if (right.type != left.type) right = right.CastTo(left.type);
  if (op == EqWord()) return left == right;
  if (op == NeWord()) return left != right;
  if (op == LtWord()) return left < right;
  if (op == LeWord()) return left <= right;
  if (op == GtWord()) return left > right;
  if (op == GeWord()) return left >= right;
  return false;
}

void NLogicCore::TryCollection(NEntity* a, NEntity* b) {
  NInteractionInterface* gameplay = NInteractionInterface::Instance;
  if (!a || !b || !gameplay) return;
  bool aCollectable = false, aCollector = false, bCollectable = false, bCollector = false;
  if (!gameplay->GetCollectComponent(a, aCollectable, aCollector) ||
      !gameplay->GetCollectComponent(b, bCollectable, bCollector))
    return;
  if (!aCollectable || !bCollector) return;
  if (NDeleteComponent* deletion = a->GetComponent<NDeleteComponent>()) deletion->TryDelete(true);
}

void NLogicCore::GlobalCollisionHandler(NEntity* a, NEntity* b) {
  // TryCollection only lets its second entity collect its first, so both orders are tried and the
  // caller need not know which one is collectable.
  TryCollection(a, b);
  TryCollection(b, a);
}
