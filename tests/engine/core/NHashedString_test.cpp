#include "engine/core/NHashedString.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

namespace {

int BucketOf(NHashedString h) { return h.id & 1023; }
int PositionOf(NHashedString h) { return h.id >> 10; }

int TableTotal() {
  int buckets, total, shortest, longest;
  float mean, variance, deviation;
  NHashedStringTable::ReportStats(buckets, total, shortest, longest, mean, variance, deviation);
  return total;
}

TEST(TextHash, ValuesFollowTheirDefinitions) {
  struct Case {
    const char* text;
    int32_t plain, caseless, elf;
  };
  // Worked by hand from h = h * 33 + byte (start 5381) and the PJW steps.
  const Case kCases[] = {
      {"", 5381, 5381, 0},
      {"a", 177670, 177670, 97},
      {"A", 177638, 177670, 65},
      {"Hello", 223289465, 261238937, 5161775},
      {"abcdefghij", -1215284260, -1215284260, 180004458},  // wraps; ELF folds the top nibble
      {"\x80", 177445, 177445, 268435312},                  // high bytes count as negative
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(GetTextHashValue(c.text), c.plain);
    EXPECT_EQ(GetCaseInsensitiveTextHashValue(c.text), c.caseless);
    EXPECT_EQ(GetTextHashValue_ELF(c.text), c.elf);
  }
  // Only ASCII capitals fold.
  EXPECT_NE(GetCaseInsensitiveTextHashValue("\xC3\x89"), GetCaseInsensitiveTextHashValue("\xC3\xA9"));
}

TEST(NHashedString, NullTextsAllNameTheNullString) {
  EXPECT_EQ(NHashedString("NULL"), gNullStr);
  EXPECT_EQ(NHashedString("null"), gNullStr);
  EXPECT_EQ(NHashedString("NuLl"), gNullStr);
  EXPECT_EQ(NHashedString(nullptr), gNullStr);
  EXPECT_EQ(NHashedString(nullptr, true), gNullStr);
  EXPECT_EQ(NHashedString(), gNullStr);
  EXPECT_STREQ(gNullStr.getString(), "NULL");
  EXPECT_EQ(BucketOf(gNullStr), GetCaseInsensitiveTextHashValue("null") & 1023);
}

TEST(NHashedString, EmptyTextLiesInBucket261) {
  EXPECT_EQ(NHashedString(""), gEmptyStr);
  EXPECT_EQ(BucketOf(gEmptyStr), 261);
  EXPECT_STREQ(gEmptyStr.getString(), "");
  EXPECT_NE(gEmptyStr, gNullStr);
}

TEST(NHashedString, IdIsPositionTimes1024PlusBucket) {
  NHashedString h("hs_id_layout_word");
  EXPECT_EQ(BucketOf(h), GetCaseInsensitiveTextHashValue("hs_id_layout_word") & 1023);
  EXPECT_STREQ(NHashedStringTable::GetInstance()->getString(BucketOf(h), PositionOf(h)), "hs_id_layout_word");
  EXPECT_EQ(NHashedString("hs_id_layout_word"), h);
}

TEST(NHashedString, DefaultModeFoldsCaseAndKeepsFirstSpelling) {
  NHashedString first("hs_Mixed_Case_Word");
  NHashedString upper("HS_MIXED_CASE_WORD");
  NHashedString lower("hs_mixed_case_word");
  EXPECT_EQ(first, upper);
  EXPECT_EQ(first, lower);
  EXPECT_STREQ(upper.getString(), "hs_Mixed_Case_Word");
}

TEST(NHashedString, CaseSensitiveModeKeepsVariantsApart) {
  NHashedString plain("hs_sensitive_word");
  NHashedString capital("Hs_Sensitive_Word", true);
  EXPECT_NE(plain, capital);
  EXPECT_EQ(BucketOf(plain), BucketOf(capital));  // the bucket hash always folds case
  EXPECT_STREQ(capital.getString(), "Hs_Sensitive_Word");
  EXPECT_EQ(NHashedString("Hs_Sensitive_Word", true), capital);
  EXPECT_EQ(NHashedString("hs_sensitive_word", true), plain);
  // Back to the default mode: the earliest case-insensitive match wins.
  EXPECT_EQ(NHashedStringTable::GetStringFromID(capital.id), plain);
  EXPECT_EQ(NHashedString("HS_SENSITIVE_WORD"), plain);
}

TEST(NHashedString, TextsOfOneHashKeepIdsOfTheirOwn) {
  // 'a' * 33 + '~' == 'b' * 33 + ']': the whole hashes agree, not only the
  // buckets, and the texts still differ.
  const char* a = "hs_same_hash_a~";
  const char* b = "hs_same_hash_b]";
  ASSERT_EQ(GetCaseInsensitiveTextHashValue(a), GetCaseInsensitiveTextHashValue(b));
  const NHashedString first(a), second(b);
  EXPECT_NE(first, second);
  EXPECT_EQ(BucketOf(first), BucketOf(second));
  EXPECT_STREQ(first.getString(), a);
  EXPECT_STREQ(second.getString(), b);
  EXPECT_EQ(NHashedString("HS_SAME_HASH_B]"), second);
  EXPECT_EQ(NHashedString(b, true), second);
  EXPECT_EQ(NHashedString(a, true), first);
}

TEST(NHashedString, CrowdedBucketKeepsPositionsInTheOrderNamesCame) {
  // A thousand new names of one bucket, as a long run that makes up names
  // leaves it: each takes the next place in the chain, and every one is
  // found again at its place, in either case, however long the chain grows.
  const int bucket = GetCaseInsensitiveTextHashValue("hs_crowd_probe") & 1023;
  std::vector<std::string> names;
  char candidate[32];
  for (int i = 0; names.size() < 1000; ++i) {
    std::snprintf(candidate, sizeof(candidate), "hs_crowd_%d", i);
    if ((GetCaseInsensitiveTextHashValue(candidate) & 1023) == bucket) names.emplace_back(candidate);
  }
  std::vector<NHashedString> ids;
  for (const std::string& name : names) ids.emplace_back(name.c_str());
  const int first = PositionOf(ids[0]);
  for (size_t i = 0; i < names.size(); ++i) {
    SCOPED_TRACE(names[i]);
    ASSERT_EQ(BucketOf(ids[i]), bucket);
    ASSERT_EQ(PositionOf(ids[i]), first + int(i));
    std::string upper = names[i];
    for (char& c : upper) c = char(std::toupper(static_cast<unsigned char>(c)));
    ASSERT_EQ(NHashedString(upper.c_str()), ids[i]);
    ASSERT_EQ(NHashedString(names[i].c_str(), true), ids[i]);
    ASSERT_STREQ(NHashedStringTable::GetInstance()->getString(bucket, first + int(i)), names[i].c_str());
  }
  EXPECT_EQ(NHashedStringTable::GetInstance()->getString(bucket, first + int(names.size()) + 100000),
            nullptr);
}

TEST(NHashedString, VariantsOfOneTextAnswerWithTheEarliestMatch) {
  // Case variants share a hash. Interned case-sensitively in turn, each
  // takes a place of its own; a case-insensitive lookup finds the earliest.
  const NHashedString shouting("HS_VARIANT_WORD", true);
  const NHashedString quiet("hs_variant_word", true);
  const NHashedString mixed("Hs_Variant_Word", true);
  EXPECT_EQ(PositionOf(quiet), PositionOf(shouting) + 1);
  EXPECT_EQ(PositionOf(mixed), PositionOf(shouting) + 2);
  EXPECT_EQ(NHashedString("hs_variant_word"), shouting);
  EXPECT_EQ(NHashedString("hs_variant_word", true), quiet);
  EXPECT_EQ(NHashedString("Hs_Variant_Word", true), mixed);
  EXPECT_EQ(NHashedStringTable::GetStringFromID(mixed.id), shouting);

  // The table keeps a text under the bucket it was given, even one its hash
  // would not pick: each bucket finds its own entry.
  NHashedStringTable* table = NHashedStringTable::GetInstance();
  const int own = GetCaseInsensitiveTextHashValue("hs_foreign_word") & 1023;
  const int other = (own + 1) & 1023;
  const int placed = table->add(other, "hs_foreign_word", false);
  EXPECT_EQ(table->add(other, "HS_FOREIGN_WORD", false), placed);
  EXPECT_STREQ(table->getString(other, placed), "hs_foreign_word");
  const NHashedString home("hs_foreign_word");
  EXPECT_EQ(BucketOf(home), own);
  EXPECT_STREQ(home.getString(), "hs_foreign_word");
}

TEST(NHashedString, StoredTextIsCutTo255Bytes) {
  const std::string exact(255, 'q');
  NHashedString whole(exact.c_str());
  EXPECT_EQ(std::string(whole.getString()), exact);

  const std::string over = std::string(255, 'r') + "s";
  NHashedString cut(over.c_str());
  EXPECT_EQ(std::string(cut.getString()), std::string(255, 'r'));
  // The stored text names the same entry, so a name survives being written
  // out and read back.
  EXPECT_EQ(NHashedString(cut.getString()), cut);
  EXPECT_EQ(NHashedString((std::string(255, 'r') + "other tail").c_str()), cut);
}

TEST(NHashedString, LongTextInternsToOneIdEveryTime) {
  std::string longText(300, 'x');
  longText += "_hs_long_tail";
  NHashedString first(longText.c_str());
  int total = TableTotal();
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(NHashedString(longText.c_str()), first);
    EXPECT_EQ(NHashedString(longText.c_str(), true), first);
  }
  EXPECT_EQ(TableTotal(), total);
}

TEST(NHashedString, IdsNamingNoEntryGiveNullText) {
  NHashedStringTable* table = NHashedStringTable::GetInstance();
  int emptyBucket = -1;
  for (int b = 0; b < 1024 && emptyBucket < 0; ++b)
    if (!table->getString(b, 0)) emptyBucket = b;
  ASSERT_GE(emptyBucket, 0) << "every bucket is in use";
  EXPECT_EQ(NHashedString::FromID(emptyBucket).getString(), nullptr);
  EXPECT_EQ(NHashedStringTable::GetStringFromID(emptyBucket), gNullStr);

  NHashedString beyond = NHashedString::FromID((100000 << 10) | BucketOf(gNullStr));
  EXPECT_EQ(beyond.getString(), nullptr);
  EXPECT_EQ(NHashedStringTable::GetStringFromID(beyond.id), gNullStr);
  // A negative position means the head of the chain.
  EXPECT_STREQ(NHashedString::FromID(int32_t(0x80000000u) | BucketOf(gNullStr)).getString(),
               table->getString(BucketOf(gNullStr), 0));
  EXPECT_STREQ(gNullStr.getString(), "NULL");
}

TEST(NHashedString, ThreadsInterningTheSameNamesAgreeOnIds) {
  constexpr int kThreads = 4, kNames = 200;
  std::vector<std::vector<int32_t>> ids(kThreads, std::vector<int32_t>(kNames));
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([t, &ids] {
      for (int i = 0; i < kNames; ++i) {
        // Each thread walks the names in its own order.
        int n = (t % 2 ? kNames - 1 - i : i + t * 53) % kNames;
        std::string name = "hs_thread_name_" + std::to_string(n);
        ids[t][n] = NHashedString(name.c_str()).id;
        EXPECT_STREQ(NHashedString::FromID(ids[t][n]).getString(), name.c_str());
      }
    });
  }
  for (auto& th : threads) th.join();
  for (int t = 1; t < kThreads; ++t) EXPECT_EQ(ids[t], ids[0]);
}

TEST(NHashedString, TextsStayWhereTheyWereAsTheTableGrows) {
  // Callers keep the text pointers; far more names than one block of the
  // table holds must leave every earlier text in place and unchanged.
  std::vector<std::string> names;
  std::vector<const char*> texts;
  for (int i = 0; i < 3000; ++i) {
    names.push_back("grow_" + std::to_string(i) + std::string(size_t(i % 250), char('a' + i % 26)));
    texts.push_back(NHashedString(names.back().c_str()).getString());
  }
  for (size_t i = 0; i < names.size(); ++i) {
    SCOPED_TRACE(names[i]);
    const NHashedString again(names[i].c_str());
    ASSERT_EQ(again.getString(), texts[i]);
    EXPECT_EQ(std::string(texts[i]), names[i].substr(0, NHashedStringTable::kMaxLength));
  }
}

#if defined(__SANITIZE_ADDRESS__)
TEST(NHashedStringDeathTest, ReadingPastAnInternedTextIsCaught) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const char* text = NHashedString("overread_probe").getString();
  EXPECT_DEATH(
      {
        volatile char past = text[std::string(text).size() + 1];
        (void)past;
      },
      "AddressSanitizer");
}
#endif

TEST(NHashedString, ReportStatsCountsChainsOverAllBuckets) {
  int buckets, total, shortest, longest;
  float mean, variance, deviation;
  NHashedStringTable::ReportStats(buckets, total, shortest, longest, mean, variance, deviation);
  EXPECT_EQ(buckets, 1024);
  EXPECT_FLOAT_EQ(mean, total / 1024.0f);
  EXPECT_LE(shortest, longest);
  EXPECT_FLOAT_EQ(deviation * deviation, variance);
}

// Fresh tables are made in a child process so the ids other tests keep stay valid.
int FillFreshTable() {
  NHashedStringTable::DestroyInstance();
  for (int i = 0; i < 1024; ++i) NHashedString(("fresh_" + std::to_string(i)).c_str());
  int b, total, shortest, longest;
  float mean, variance, deviation;
  NHashedStringTable::ReportStats(b, total, shortest, longest, mean, variance, deviation);
  bool ok = total == 1024 && mean == 1.0f && shortest <= 1 && longest >= 1;
  return ok ? 0 : 1;
}

int ReplaceDestroyedTable() {
  NHashedStringTable::DestroyInstance();
  NHashedStringTable::DestroyInstance();  // a second call finds nothing to do
  bool ok = NHashedStringTable::Instance == nullptr;
  NHashedString h("after_destroy");
  ok = ok && NHashedStringTable::Instance != nullptr && std::string(h.getString()) == "after_destroy";
  int b, total, shortest, longest;
  float mean, variance, deviation;
  NHashedStringTable::ReportStats(b, total, shortest, longest, mean, variance, deviation);
  ok = ok && total == 1 && shortest == 0 && longest == 1;
  return ok ? 0 : 1;
}

TEST(NHashedStringDeathTest, FreshTableWith1024EntriesHasMeanOne) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(std::exit(FillFreshTable()), ::testing::ExitedWithCode(0), "");
}

TEST(NHashedStringDeathTest, DestroyedTableIsReplacedByAnEmptyOne) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(std::exit(ReplaceDestroyedTable()), ::testing::ExitedWithCode(0), "");
}

}  // namespace
