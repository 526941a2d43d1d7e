// Provider keys in a real gnome-keyring on a private session bus, read back
// with secret-tool.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "SibraKit/SibraAI/SecretServiceKeyStore.h"
#include "tests/SibraKit/SibraAI/KeyringSession.h"

namespace sibra {
namespace {

class SecretServiceKeys : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(keyring.ready()) << "no private bus with gnome-keyring";
    // All tests share one keyring. An earlier test may have stopped it or left keys in it, so each
    // one starts it if needed and then clears every provider's key.
    keyring.startKeyring();
    for (CloudProvider p : allCloudProviders) store.remove(p);
  }

  // Asks a separate program rather than the store, so a store that only remembered the key itself
  // would be caught. A missing key gives an empty string.
  std::string lookedUp(CloudProvider p) {
    return keyring.run({"secret-tool", "lookup", "service", "dev.lumvik.sibraai.keys", "account", std::string(id(p))});
  }

  // Whether any file under the session's folders holds `text`.
  bool onDisk(const std::string& text) {
    // Compares raw bytes, so it finds a key only where it was written as plain text.
    for (const auto& entry : std::filesystem::recursive_directory_iterator(keyring.root())) {
      if (!entry.is_regular_file()) continue;
      std::ifstream in(entry.path(), std::ios::binary);
      std::string bytes(std::istreambuf_iterator<char>(in), {});
      if (bytes.find(text) != std::string::npos) return true;
    }
    return false;
  }

  // The order of these two members matters: shared() puts the private bus's address into the
  // environment before the store is constructed, so the store can't reach the user's own bus and
  // keyring.
  test::KeyringSession& keyring = test::KeyringSession::shared();
  SecretServiceKeyStore store;
};

TEST_F(SecretServiceKeys, SaveReplaceAndRemoveShowInTheKeyring) {
  EXPECT_EQ(store.storage(CloudProvider::openAI), std::nullopt);
  EXPECT_EQ(store.save("sk-first", CloudProvider::openAI, true), AIKeyStorage::shared);
  EXPECT_EQ(lookedUp(CloudProvider::openAI), "sk-first");
  EXPECT_EQ(store.key(CloudProvider::openAI), "sk-first");
  EXPECT_EQ(store.storage(CloudProvider::openAI), AIKeyStorage::shared);

  // Replacing gives the same result with the last argument false as the first save did with true.
  EXPECT_EQ(store.save("sk-second", CloudProvider::openAI, false), AIKeyStorage::shared);
  EXPECT_EQ(lookedUp(CloudProvider::openAI), "sk-second");
  // One item, not two.
  const std::string all = keyring.run({"secret-tool", "search", "--all", "service", "dev.lumvik.sibraai.keys",
                                       "account", "openAI"});
  // The search prints the secret of every matching item, so the first key would show up here if
  // saving had added an item instead of replacing one.
  EXPECT_EQ(all.find("sk-first"), std::string::npos);
  EXPECT_EQ(store.key(CloudProvider::anthropic), std::nullopt);

  store.remove(CloudProvider::openAI);
  EXPECT_EQ(lookedUp(CloudProvider::openAI), "");
  EXPECT_EQ(store.key(CloudProvider::openAI), std::nullopt);
  EXPECT_EQ(store.storage(CloudProvider::openAI), std::nullopt);
}

// The item carries a label of its own, so it can be found only by its service and account
// attributes.
TEST_F(SecretServiceKeys, AKeyOtherToolsStoredIsFoundByItsAttributes) {
  keyring.run({"secret-tool", "store", "--label=old", "service", "dev.lumvik.sibraai.keys", "account", "gemini"},
              "g-key");
  EXPECT_EQ(store.key(CloudProvider::gemini), "g-key");
  EXPECT_EQ(store.storage(CloudProvider::gemini), AIKeyStorage::shared);
}

TEST_F(SecretServiceKeys, AFailingStoreKeepsTheOldKey) {
  ASSERT_EQ(store.save("sk-old", CloudProvider::anthropic, true), AIKeyStorage::shared);
  keyring.stopKeyring();
  EXPECT_EQ(store.save("sk-new", CloudProvider::anthropic, true), AIKeyStorage::failed);
  // While the service is away the store reports no key, rather than one remembered from the
  // earlier save.
  EXPECT_EQ(store.key(CloudProvider::anthropic), std::nullopt);
  keyring.startKeyring();
  // The restarted daemon reads the same keyring files, so the old key must still be there and the
  // failed save must not have touched it.
  EXPECT_EQ(store.key(CloudProvider::anthropic), "sk-old");
}

TEST_F(SecretServiceKeys, WithoutASecretServiceNothingIsSavedAnywhere) {
  keyring.stopKeyring();
  EXPECT_EQ(store.save("sk-nowhere-123", CloudProvider::openAI, true), AIKeyStorage::failed);
  EXPECT_EQ(store.key(CloudProvider::openAI), std::nullopt);
  EXPECT_EQ(store.storage(CloudProvider::openAI), std::nullopt);
  // A failed save must not fall back to writing the key into a file.
  EXPECT_FALSE(onDisk("sk-nowhere-123"));
  keyring.startKeyring();
  // Nor may it be kept back and written once the service returns.
  EXPECT_EQ(store.key(CloudProvider::openAI), std::nullopt);
  ASSERT_EQ(store.save("sk-kept-456", CloudProvider::openAI, true), AIKeyStorage::shared);
  EXPECT_FALSE(onDisk("sk-"));  // the keyring keeps its items encrypted
}

}  // namespace
}  // namespace sibra
