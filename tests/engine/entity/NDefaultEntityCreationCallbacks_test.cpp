/*
 * Checks that entities are made by exact class name and that a maker can be registered for a known
 * name and later taken away. The registry is static, so the test that adds a maker also clears it.
 */
#include "engine/entity/NDefaultEntityCreationCallbacks.h"

#include <gtest/gtest.h>

#include <memory>

#include "engine/entity/NEntity.h"

namespace {

class StandInPlainEntity : public NEntity {
  NRTTI_DECLARE(StandInPlainEntity, NEntity)
};

TEST(NDefaultEntityCreationCallbacksTest, MakesOnlyTheExactClassNamesItKnows) {
  // The caller owns the new entity, so a unique_ptr takes it at once.
  std::unique_ptr<NEntity> entity(NDefaultEntityCreationCallbacks::DefaultEntityCreation(NHashedString("NEntity")));
  ASSERT_NE(entity, nullptr);
  EXPECT_EQ(entity->GetClassName(), NEntity::StaticGetClassName());
  for (const char* name : {"Entity", "", "NEntityX", "NPopupBackdrop"}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(NDefaultEntityCreationCallbacks::DefaultEntityCreation(NHashedString(name)), nullptr);
  }
  EXPECT_EQ(NDefaultEntityCreationCallbacks::DefaultEntityCreation(NHashedString()), nullptr);
}

TEST(NDefaultEntityCreationCallbacksTest, LaterFoldersRegisterTheirEntityClasses) {
  const NHashedString plain("NPlainEntity");
  ASSERT_TRUE(NDefaultEntityCreationCallbacks::RegisterMaker(
      plain, &NDefaultEntityCreationCallbacks::MakeEntity<StandInPlainEntity>));
  std::unique_ptr<NEntity> entity(NDefaultEntityCreationCallbacks::DefaultEntityCreation(plain));
  ASSERT_NE(entity, nullptr);
  EXPECT_TRUE(entity->IsA(StandInPlainEntity::StaticGetClassName()));
  // Registering null empties the place again, and the name goes back to making nothing.
  NDefaultEntityCreationCallbacks::RegisterMaker(plain, nullptr);
  EXPECT_EQ(NDefaultEntityCreationCallbacks::DefaultEntityCreation(plain), nullptr);

  // No name is passed, so the class's own name is used, and that is not a known one, although the
  // same class was accepted above under NPlainEntity.
  EXPECT_FALSE(NDefaultEntityCreationCallbacks::RegisterEntityClass<StandInPlainEntity>());
}

}  // namespace
