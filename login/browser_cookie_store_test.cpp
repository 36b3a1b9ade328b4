#include "login/browser_cookie_store.h"

#include <sqlite3.h>

#include <gtest/gtest.h>

#include "testing/test_folder.h"

namespace {

// The engine's cookie table, as it makes it.
constexpr char kSchema[] =
    "CREATE TABLE cookies(creation_utc INTEGER NOT NULL,host_key TEXT NOT NULL,top_frame_site_key TEXT NOT "
    "NULL,name TEXT NOT NULL,value TEXT NOT NULL,encrypted_value BLOB NOT NULL,path TEXT NOT NULL,expires_utc "
    "INTEGER NOT NULL,is_secure INTEGER NOT NULL,is_httponly INTEGER NOT NULL,last_access_utc INTEGER NOT "
    "NULL,has_expires INTEGER NOT NULL,is_persistent INTEGER NOT NULL,priority INTEGER NOT NULL,samesite INTEGER "
    "NOT NULL,source_scheme INTEGER NOT NULL,source_port INTEGER NOT NULL,is_same_party INTEGER NOT NULL);";

void Execute(sqlite3* database, const std::string& sql) {
  char* message = nullptr;
  ASSERT_EQ(sqlite3_exec(database, sql.c_str(), nullptr, nullptr, &message), SQLITE_OK) << message;
}

TEST(ReadBrowserCookieStore, ReadsEachKindOfCookie) {
  TestFolder folder("store");
  const std::string path = folder.In(kBrowserCookieFile);
  sqlite3* database = nullptr;
  ASSERT_EQ(sqlite3_open(path.c_str(), &database), SQLITE_OK);
  Execute(database, kSchema);
  // host, name, value, encrypted, path, expires (µs since 1601), secure, httponly, has_expires
  Execute(database,
      "INSERT INTO cookies VALUES"
      "(1,'.example.com','','sid','abc',X'','/',13348540800000000,1,1,1,1,1,1,0,2,443,0),"
      "(1,'www.example.com','','host','h v','','/a',0,0,0,1,0,0,1,0,1,80,0),"
      "(1,'.example.com','','sealed','',X'763130AABB','/',0,0,0,1,0,0,1,0,1,80,0);");
  sqlite3_close(database);

  std::string error;
  const std::optional<std::vector<BrowserCookie>> cookies = ReadBrowserCookieStore(path, &error);
  ASSERT_TRUE(cookies.has_value()) << error;
  ASSERT_EQ(cookies->size(), 2u);  // the encrypted one is left out
  const BrowserCookie& domain = (*cookies)[0];
  EXPECT_EQ(domain.domain, ".example.com");
  EXPECT_EQ(domain.path, "/");
  EXPECT_TRUE(domain.secure);
  EXPECT_TRUE(domain.httpOnly);
  EXPECT_EQ(domain.expires, 1704067200);  // 2024-01-01 00:00:00 UTC
  EXPECT_EQ(domain.name, "sid");
  EXPECT_EQ(domain.value, "abc");
  const BrowserCookie& host = (*cookies)[1];
  EXPECT_EQ(host.domain, "www.example.com");
  EXPECT_EQ(host.path, "/a");
  EXPECT_FALSE(host.secure);
  EXPECT_FALSE(host.httpOnly);
  EXPECT_EQ(host.expires, 0);
  EXPECT_EQ(host.value, "h v");
}

TEST(ReadBrowserCookieStore, TellsAMissingStoreFromABrokenOne) {
  TestFolder folder("store");
  struct Row {
    const char* name;
    std::string content;  // empty: no file
    bool read;
  };
  const Row rows[] = {
      {"no file: no cookies", "", true},
      {"not a database", "this is not SQLite at all, just some text long enough", false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const std::string path = row.content.empty() ? folder.In("missing") : folder.Put("broken", row.content);
    std::string error;
    const std::optional<std::vector<BrowserCookie>> cookies = ReadBrowserCookieStore(path, &error);
    EXPECT_EQ(cookies.has_value(), row.read);
    if (cookies) {
      EXPECT_TRUE(cookies->empty());
    }
    EXPECT_EQ(error.empty(), row.read) << error;
  }
  // A database without the engine's table.
  sqlite3* database = nullptr;
  const std::string other = folder.In("other");
  ASSERT_EQ(sqlite3_open(other.c_str(), &database), SQLITE_OK);
  Execute(database, "CREATE TABLE notes(x TEXT);");
  sqlite3_close(database);
  std::string error;
  EXPECT_FALSE(ReadBrowserCookieStore(other, &error).has_value());
  EXPECT_NE(error.find("cookies"), std::string::npos) << error;
}

}  // namespace
