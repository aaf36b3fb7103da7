// Progress store: typed values, defaults, one transaction per frame, and saves that survive
// restarts, crashes and damaged files.
#include "host/store.h"
#include "tests/host/save_folder.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <limits>

namespace fs = std::filesystem;
using namespace tt;
using namespace tt::test;

// The same reads run against the memory back end and the fixture's open(), so a default cannot
// depend on where the values are kept. A missing key yields the default the caller passes, or 0
// for a getInt without one. The emptiness checks come last on purpose: reading a key must not
// create it.
TEST_F(SaveFolder, FreshStoreReadsTheDefaultsOfEachRead) {
  for (int backend = 0; backend < 2; ++backend) {
    Store s = backend == 0 ? Store(makeMemoryBackend()) : open();
    SCOPED_TRACE(s.backend().describe());
    EXPECT_EQ(s.getInt("totaldollar"), 0);
    EXPECT_EQ(s.getInt("7PurchaseAmount", 120), 120);
    EXPECT_EQ(s.getFloat("7Spendamount", 2.5f), 2.5f);
    EXPECT_EQ(s.getString("7Unlocked", "none"), "none");
    EXPECT_FALSE(s.hasKey("7Unlocked"));
    EXPECT_TRUE(s.all().empty());
  }
}

// Each key goes through all three getters, and only the getter of the stored type may return the
// stored value. For "f" the row expects -1 from getInt, 1.5 from getFloat and "d" from getString,
// so not even float to int converts.
TEST(Store, KeyReadAsAnotherTypeYieldsTheDefault) {
  Store s(makeMemoryBackend());
  s.setInt("i", 5);
  s.setFloat("f", 1.5f);
  s.setString("s", "True");
  // One row per key: what getInt, getFloat and getString must return for it. The values -1, -1.0
  // and "d" are the defaults passed in the loop, so seeing one means that the stored value was not
  // used.
  struct Case {
    const char* key;
    int32_t i;
    float f;
    std::string str;
  };
  for (const Case& c : {Case{"i", 5, -1.0f, "d"}, Case{"f", -1, 1.5f, "d"}, Case{"s", -1, -1.0f, "True"}}) {
    SCOPED_TRACE(c.key);
    EXPECT_EQ(s.getInt(c.key, -1), c.i);
    EXPECT_EQ(s.getFloat(c.key, -1.0f), c.f);
    EXPECT_EQ(s.getString(c.key, "d"), c.str);
    EXPECT_TRUE(s.hasKey(c.key));
  }
  // A later write of another type replaces the value and its type.
  s.setString("i", "True");
  EXPECT_EQ(s.getInt("i", -1), -1);
  EXPECT_EQ(s.getString("i"), "True");
}

// Records what reaches the back end (key and value, or none for a delete); can be told to fail.
using Commit = std::map<std::string, std::optional<StoreValue>>;
// The store owns its back end through a unique_ptr, so the test keeps the list and the switch
// itself and lends pointers to them. Both must outlive the store, which may flush once more when
// it closes.
class RecordingBackend : public StoreBackend {
 public:
  std::vector<Commit>* commits;
  bool* failing;
  RecordingBackend(std::vector<Commit>* c, bool* f) : commits(c), failing(f) {}
  // An empty start makes the first write of a key count as a change.
  std::map<std::string, StoreValue, std::less<>> load() override { return {}; }
  bool commit(const std::vector<StoreChange>& changes, std::string& error) override {
    // Leaves before anything is recorded, so commits holds the accepted transactions only and its
    // size can be compared directly.
    if (*failing) {
      error = "disk full";
      return false;
    }
    Commit& c = commits->emplace_back();
    // Keys and values are copied, so the record does not depend on the change list after commit
    // returns.
    for (const StoreChange& ch : changes)
      c[std::string(ch.key)] = ch.value ? std::optional<StoreValue>(*ch.value) : std::nullopt;
    return true;
  }
  std::string describe() const override { return "recording"; }
};

// One store goes through a good frame, an unchanged one, two failed flushes and a recovery. The
// expected counts build on one another, so a step added in the middle shifts those after it.
TEST(Store, FlushCommitsAFramesChangesInOneTransactionAndRetriesAfterAFailure) {
  std::vector<Commit> commits;
  bool failing = false;
  Store s(std::make_unique<RecordingBackend>(&commits, &failing));
  int writes = 0;
  // Called for each set, also when the value stays the same, and before anything is flushed. That
  // is why the fifth set below counts although it leaves nothing pending.
  s.onWrite = [&](std::string_view, const StoreValue&) { ++writes; };

  s.setInt("totaldollar", 10);
  s.setInt("totaldollar", 9);  // the last write of the frame wins
  s.setFloat("3Spendamount", 1);
  s.setString("3Unlocked", "True");
  EXPECT_EQ(s.getInt("totaldollar"), 9);  // readable before any flush
  EXPECT_TRUE(s.flush());
  ASSERT_EQ(commits.size(), 1u);
  // Four sets became three entries, because 10 was replaced by 9 before the flush. The integer 1
  // given to setFloat must arrive as the float 1.0.
  EXPECT_EQ(commits[0], (Commit{{"totaldollar", 9}, {"3Spendamount", 1.0f}, {"3Unlocked", std::string("True")}}));

  s.setInt("totaldollar", 9);  // unchanged: traced, but nothing to save
  EXPECT_EQ(writes, 5);
  EXPECT_EQ(s.pendingChanges(), 0u);
  EXPECT_TRUE(s.flush());
  EXPECT_EQ(commits.size(), 1u);  // a frame without changes opens no transaction

  EXPECT_FALSE(s.failing());
  failing = true;
  s.setInt("totaldollar", 8);
  s.deleteKey("3Unlocked");
  EXPECT_FALSE(s.flush());
  EXPECT_TRUE(s.failing());
  // The back end's own message must be part of what the store reports, so the check looks for it
  // inside a possibly longer text.
  EXPECT_NE(s.lastError().find("disk full"), std::string::npos);
  EXPECT_EQ(s.getInt("totaldollar"), 8);
  // A delete is pending work just like a write: one entry for totaldollar, one for the removed
  // 3Unlocked. The failed flush must drop neither.
  EXPECT_EQ(s.pendingChanges(), 2u);
  s.setInt("totaldollar", 7);  // a key already pending is sent once, with its last value
  EXPECT_FALSE(s.flush());
  EXPECT_EQ(s.failedFlushes(), 2u);
  failing = false;
  // Pending at this point are totaldollar = 7 and the delete of 3Unlocked. The next two sets add a
  // third key and turn the delete into a write, which gives the three entries of commits[1].
  // 3Unlocked is sent although "True" is what commits[0] already stored.
  s.setFloat("3Spendamount", 2);
  s.setString("3Unlocked", "True");  // deleted, then written again before anything landed
  EXPECT_TRUE(s.flush());            // the failed frames' changes and the new ones land together
  ASSERT_EQ(commits.size(), 2u);
  EXPECT_EQ(commits[1], (Commit{{"totaldollar", 7}, {"3Spendamount", 2.0f}, {"3Unlocked", std::string("True")}}));
  // failing() and lastError() describe the present state and are cleared by a success, while
  // failedFlushes() is a running total.
  EXPECT_FALSE(s.failing());
  EXPECT_TRUE(s.lastError().empty());
  EXPECT_EQ(s.failedFlushes(), 2u) << "a later success does not undo a failure";
  s.deleteKey("3Unlocked");
  EXPECT_TRUE(s.flush());
  // A delete reaches the back end as a key without a value, which is not the same as a key left
  // out of the transaction.
  EXPECT_EQ(commits[2], (Commit{{"3Unlocked", std::nullopt}}));
}

TEST_F(SaveFolder, ValuesSurviveCloseAndReopen) {
  // A quote and a semicolon inside the key would end the statement early if keys were pasted into
  // the SQL text. The key must come back as plain data.
  const std::string odd = "x'); DROP TABLE progress; --";
  {
    Store s = open();
    s.setInt("totaldollar", 1234);
    s.setInt("-3PurchaseAmount", std::numeric_limits<int32_t>::min());
    s.setInt("Currentobject2", std::numeric_limits<int32_t>::max());
    s.setFloat("5Spendamount", 0.1f);
    // SQLite turns a NaN bound as a number into NULL, so this value comes back only if the store
    // treats it specially. The later check uses isnan because a NaN is not equal to itself.
    s.setFloat("nan", std::numeric_limits<float>::quiet_NaN());
    s.setString("5Unlocked", "True");
    // The explicit length 3 keeps the zero byte inside the string. Without it the literal would
    // end at "a" and the test would prove nothing about embedded zeros.
    s.setString(odd, std::string("a\0b", 3));
    s.setInt("gone", 1);
    // Puts the first frame on disk, so that the delete and the type change below have to alter
    // stored rows and not just entries still waiting in memory.
    s.flush();
    // Checked while the store is open, since SQLite normally removes this file when the last
    // connection closes.
    EXPECT_TRUE(fs::exists(path_ + "-wal"));  // WAL mode
    s.deleteKey("gone");
    s.setString("totaldollar", "changed type");
  }  // closing flushes the last frame
  // The first store is gone by now, so whatever is read from here on came from the file.
  Store s = open();
  EXPECT_EQ(s.getInt("totaldollar", -1), -1);
  EXPECT_EQ(s.getString("totaldollar"), "changed type");
  EXPECT_EQ(s.getInt("-3PurchaseAmount"), std::numeric_limits<int32_t>::min());
  EXPECT_EQ(s.getInt("Currentobject2"), std::numeric_limits<int32_t>::max());
  EXPECT_EQ(s.getFloat("5Spendamount"), 0.1f);  // bit for bit
  EXPECT_TRUE(std::isnan(s.getFloat("nan")));
  EXPECT_EQ(s.getString("5Unlocked"), "True");
  EXPECT_EQ(s.getString(odd), std::string("a\0b", 3));
  EXPECT_FALSE(s.hasKey("gone"));
  // Eight keys were written and "gone" was deleted. totaldollar counts once although it was stored
  // with two types.
  EXPECT_EQ(s.all().size(), 7u);
}

// Moves path_ two folders below dir_ before the first open, so the store has to create both "a"
// and "b" itself.
TEST_F(SaveFolder, CreatesAMissingParentFolder) {
  path_ = (dir_ / "a" / "b" / "progress.db").string();
  {
    Store s = open();
    s.setInt("k", 1);
  }
  EXPECT_EQ(open().getInt("k"), 1);
}

// A real process is killed, because SIGKILL cannot be caught: no destructor runs, and the flush
// that a closing store does never happens. What the parent then finds is only what flush() itself
// had put on disk.
TEST_F(SaveFolder, ACrashLosesOnlyTheFrameInFlight) {
  // Fork comes before any store is opened here, as an SQLite connection must not be carried into a
  // child process.
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    try {
      Store s = open();
      s.setInt("totaldollar", 100);  // frame 1
      s.setString("1Unlocked", "True");
      // Exit code 3 means the flush failed, 4 means an exception or a kill that did not work.
      // _exit skips destructors and exit handlers, which belong to the parent's test run.
      if (!s.flush()) _exit(3);
      s.setInt("totaldollar", 99);  // frame 2, never flushed
      s.setInt("2PurchaseAmount", 5);
      kill(getpid(), SIGKILL);
    } catch (...) {
    }
    _exit(4);  // the child must never return into the test runner
  }
  int status = 0;
  // Waiting also makes sure that the child and its file locks are gone before the parent opens the
  // same save.
  ASSERT_EQ(waitpid(child, &status, 0), child);
  // Without this check a child that stopped early with code 3 or 4 would be taken for a crash.
  ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "child status " << status;

  std::string warning;
  Store s = open(&warning);
  // A killed run is not damage: whatever files it left behind must be read without a warning and
  // without setting the save aside.
  EXPECT_TRUE(warning.empty()) << warning;
  // The 100 of the flushed frame is back, and the 99 set after it is lost together with
  // 2PurchaseAmount.
  EXPECT_EQ(s.getInt("totaldollar"), 100);
  EXPECT_EQ(s.getString("1Unlocked"), "True");
  EXPECT_FALSE(s.hasKey("2PurchaseAmount"));
}

TEST_F(SaveFolder, UnreadableSaveIsReportedKeptAsideAndAFreshStoreStarts) {
  // 400 values of 40 characters are 16,000 bytes, more than one database page, so cutting the file
  // in half loses real content. The store closes when the lambda returns, which flushes the rows
  // before a case reads or changes the file.
  auto makeGoodSave = [&] {
    Store s = open();
    for (int i = 0; i < 400; ++i) s.setString(numberKey(i, "Name"), std::string(40, char('a' + i % 26)));
  };
  struct Case {
    const char* name;
    std::function<void()> damage;
  };
  // The cases fail at different depths: bytes that are no database, a database cut short, a sound
  // database with foreign tables or columns, and rows whose content does not fit. Each lambda must
  // leave its damaged file at path_.
  const Case cases[] = {
      {"garbage", [&] { writeBytes(path_, std::string(5000, '\x5a') + "not a database"); }},
      {"truncated",
       [&] {
         makeGoodSave();
         std::string bytes = readBytes(path_);
         writeBytes(path_, bytes.substr(0, bytes.size() / 2));
       }},
      {"short header", [&] { writeBytes(path_, "SQLite format 3"); }},
      {"one byte", [&] { writeBytes(path_, "x"); }},
      {"value changed outside the game",
       [&] {
         // Row 7 holds forty times 'h' before the update. 'zzz' is still valid text in a valid
         // database, so only a check on the content itself can notice the change.
         makeGoodSave();
         makeDatabase(path_, "UPDATE progress SET value = 'zzz' WHERE key = '7Name'");
       }},
      {"other program's database", [&] { makeDatabase(path_, "CREATE TABLE scores (name TEXT, points INT)"); }},
      {"other columns", [&] { makeDatabase(path_, "CREATE TABLE progress (key TEXT, amount INT)"); }},
      {"unknown value type",
       [&] {
         // The table can be read, but the row's type column says int while its value is text.
         makeDatabase(path_,
                      "CREATE TABLE progress (key TEXT PRIMARY KEY, type TEXT, value);"
                      "INSERT INTO progress VALUES ('totaldollar', 'int', 'ten')");
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case needs an empty folder, otherwise the .corrupt-1 of the case before would push this
    // one to .corrupt-2.
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    c.damage();
    // Read before open(), which moves the damaged file away and starts a new one under the same
    // name.
    const std::string original = readBytes(path_);

    std::string warning;
    {
      Store s = open(&warning);
      EXPECT_NE(warning.find(path_), std::string::npos) << warning;
      EXPECT_NE(warning.find(".corrupt-1"), std::string::npos) << warning;
      // Comparing inside EXPECT_TRUE keeps a failure from printing kilobytes of binary data.
      EXPECT_TRUE(readBytes(path_ + ".corrupt-1") == original);
      EXPECT_TRUE(s.all().empty());
      EXPECT_EQ(s.getInt("totaldollar", 7), 7);
      s.setInt("totaldollar", 10);
    }
    warning.clear();
    EXPECT_EQ(open(&warning).getInt("totaldollar"), 10);  // the fresh save works
    EXPECT_TRUE(warning.empty()) << warning;

    // A second bad save never replaces the first one kept aside.
    for (const char* suffix : {"", "-wal", "-shm"}) fs::remove(path_ + suffix);
    // With the fresh save and its side files removed, damage() starts from nothing again. A CREATE
    // TABLE for progress would fail on a table that is still there.
    c.damage();
    // For a case such as "garbage" these bytes equal the first ones, and a second copy is expected
    // all the same.
    const std::string second = readBytes(path_);
    open(&warning);
    EXPECT_TRUE(readBytes(path_ + ".corrupt-1") == original);
    EXPECT_TRUE(readBytes(path_ + ".corrupt-2") == second);
  }
}

TEST(Store, DefaultSavePathFollowsXdgThenHome) {
  // Copies the value, because the pointer from getenv may become invalid at the next setenv. An
  // unset variable gives nullopt, so that it can be told from an empty one and unset again later.
  auto keep = [](const char* name) {
    const char* v = std::getenv(name);
    return v ? std::optional<std::string>(v) : std::nullopt;
  };
  auto restore = [](const char* name, const std::optional<std::string>& v) {
    if (v) setenv(name, v->c_str(), 1);
    else unsetenv(name);
  };
  // The environment belongs to the whole process, so both variables are saved here and put back at
  // the end for the tests that follow.
  auto xdg = keep("XDG_DATA_HOME"), home = keep("HOME");
  setenv("HOME", "/home/player", 1);
  setenv("XDG_DATA_HOME", "/data", 1);
  // An absolute XDG_DATA_HOME wins over HOME although both are set.
  EXPECT_EQ(defaultSavePath(), "/data/tickettown/progress.db");
  setenv("XDG_DATA_HOME", "relative", 1);  // ignored, as the XDG rules say
  EXPECT_EQ(defaultSavePath(), "/home/player/.local/share/tickettown/progress.db");
  unsetenv("XDG_DATA_HOME");
  EXPECT_EQ(defaultSavePath(), "/home/player/.local/share/tickettown/progress.db");
  restore("XDG_DATA_HOME", xdg);
  restore("HOME", home);
}

// ---- the browser's save: one text slot (localStorage in the page, a map here) ------------------

namespace {

// Slots shared between "page loads", so a reopen sees what the last run stored.
struct Page {
  // Kept outside the back end, which dies with its store. Opening a second store on the same Page
  // therefore acts like reloading the page.
  std::map<std::string, std::string> slots;
  // Counts accepted writes only, since a refused one returns before the increment.
  int writes = 0;
  bool refuse = false;  // the storage quota is full
};

class PageSlots : public TextSlots {
 public:
  // The page is borrowed and must outlive the store, whose closing flush still writes through this
  // pointer.
  explicit PageSlots(Page* p) : page_(p) {}
  // An absent slot and an empty slot are different answers: nothing stored means a first run,
  // while an empty text is treated as a damaged save.
  std::optional<std::string> get(const std::string& name) override {
    auto it = page_->slots.find(name);
    return it == page_->slots.end() ? std::nullopt : std::optional<std::string>(it->second);
  }
  bool set(const std::string& name, const std::string& text) override {
    if (page_->refuse) return false;
    ++page_->writes;
    page_->slots[name] = text;
    return true;
  }

 private:
  Page* page_;
};

// Not usable when the save is damaged and cannot be kept aside, because makeTextSlotBackend then
// returns null. The last test calls it directly for that reason.
Store openPage(Page& page, std::string* warning = nullptr) {
  return Store(makeTextSlotBackend(std::make_unique<PageSlots>(&page), "tickettown.progress", warning));
}

}  // namespace

TEST(BrowserSave, ValuesSurviveAReloadAndEachFrameIsOneWrite) {
  Page page;
  // Holds what a line-based text format could trip over: a zero byte, spaces, a newline and bytes
  // above 0x7f. The "%41" must come back as three characters and would turn into "A" if the
  // percent sign itself were not escaped.
  const std::string odd = std::string("a\0b %41 \n\xff\xc3\xa9", 11);
  {
    Store s = openPage(page);
    EXPECT_EQ(s.getInt("totaldollar", 3), 3);
    s.setInt("totaldollar", 1234);
    s.setInt("-3PurchaseAmount", std::numeric_limits<int32_t>::min());
    s.setInt("Currentobject2", std::numeric_limits<int32_t>::max());
    s.setFloat("5Spendamount", 0.1f);
    // Negative zero compares equal to zero, so only the signbit check after the reload can show
    // that the sign was kept.
    s.setFloat("neg zero", -0.0f);
    s.setFloat("nan", std::numeric_limits<float>::quiet_NaN());
    s.setString("5Unlocked", "True");
    s.setString(odd, odd);
    // An empty key with an empty value is a real entry and must not be mistaken for a missing one.
    s.setString("", "");
    s.setInt("gone", 1);
    EXPECT_TRUE(s.flush());
    EXPECT_EQ(page.writes, 1) << "a frame is one write";
    EXPECT_TRUE(s.flush());
    EXPECT_EQ(page.writes, 1) << "a frame without changes writes nothing";
    s.deleteKey("gone");
    s.setString("totaldollar", "changed type");
  }  // closing flushes the last frame
  EXPECT_EQ(page.writes, 2);
  // localStorage holds text, not bytes, so everything outside printable ASCII must have been
  // escaped before it gets there. Newlines are the one exception, as they separate the entries.
  for (char c : page.slots.at("tickettown.progress"))
    ASSERT_TRUE(c == '\n' || (c >= 0x20 && c < 0x7f)) << "the stored text is plain ASCII";

  std::string warning;
  Store s = openPage(page, &warning);
  EXPECT_TRUE(warning.empty()) << warning;
  EXPECT_EQ(s.getInt("totaldollar", -1), -1);
  EXPECT_EQ(s.getString("totaldollar"), "changed type");
  EXPECT_EQ(s.getInt("-3PurchaseAmount"), std::numeric_limits<int32_t>::min());
  EXPECT_EQ(s.getInt("Currentobject2"), std::numeric_limits<int32_t>::max());
  EXPECT_EQ(s.getFloat("5Spendamount"), 0.1f);
  EXPECT_TRUE(std::signbit(s.getFloat("neg zero")));
  EXPECT_TRUE(std::isnan(s.getFloat("nan")));
  EXPECT_EQ(s.getString("5Unlocked"), "True");
  EXPECT_EQ(s.getString(odd), odd);
  EXPECT_TRUE(s.hasKey(""));
  EXPECT_FALSE(s.hasKey("gone"));
  // Ten keys were written and "gone" was deleted, which leaves nine, the empty key included.
  EXPECT_EQ(s.all().size(), 9u);
}

TEST(BrowserSave, UnreadableSaveIsReportedKeptAsideAndAFreshStoreStarts) {
  Page good;
  {
    Store s = openPage(good);
    s.setInt("totaldollar", 50);
    s.setString("1Unlocked", "True");
    s.setFloat("2Spendamount", 3);
  }
  const std::string saved = good.slots.at("tickettown.progress");
  // The last line carries the number of entries and a checksum. Cutting from the last "end "
  // leaves complete entry lines to which the cases can attach endings of their own.
  const std::string withoutEnd = saved.substr(0, saved.rfind("end "));
  // Replaces the first match. If the text is not found the test fails, since the case would
  // otherwise run on an undamaged save.
  auto changed = [](std::string text, const std::string& from, const std::string& to) {
    size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    return at == std::string::npos ? text : text.replace(at, from.size(), to);
  };
  struct Case {
    const char* name;
    std::string text;
  };
  // The handwritten texts say version 1, which needs no checksum, so they fail for the reason they
  // name: 2147483648 is one above the int32 maximum, and 3F80 is half of a float's eight hex
  // digits. Turning 50 into 59 still parses and keeps the count, so only the checksum can catch
  // it. "end 3" has the right count, but version 2 may not go without a checksum.
  const Case cases[] = {
      {"garbage", "{\"totaldollar\": 50}"},
      {"empty", ""},
      {"cut in a line", saved.substr(0, saved.size() / 2)},
      {"cut at a line end", withoutEnd},
      {"count does not match", withoutEnd + "end 7\n"},
      {"not an integer", "tickettown-progress 1\ni totaldollar ten\nend 1\n"},
      {"integer too big", "tickettown-progress 1\ni totaldollar 2147483648\nend 1\n"},
      {"float too short", "tickettown-progress 1\nf x 3F80\nend 1\n"},
      {"bad escape", "tickettown-progress 1\ns x %G1\nend 1\n"},
      {"unknown kind", "tickettown-progress 1\nb x 1\nend 1\n"},
      {"key twice", "tickettown-progress 1\ni x 1\ni x 2\nend 2\n"},
      {"text after the end", saved + "i x 1\n"},
      {"a changed digit", changed(saved, "totaldollar 50", "totaldollar 59")},
      {"a changed key", changed(saved, "1Unlocked", "2Unlocked")},
      {"checksum missing", withoutEnd + "end 3\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new page for each case, so the numbering of the copies starts at 1 again.
    Page page;
    page.slots["tickettown.progress"] = c.text;
    std::string warning;
    {
      Store s = openPage(page, &warning);
      EXPECT_NE(warning.find("tickettown.progress.corrupt-1"), std::string::npos) << warning;
      // The copy must hold the damaged text unchanged, so that nothing is lost by starting afresh.
      EXPECT_EQ(page.slots.at("tickettown.progress.corrupt-1"), c.text);
      EXPECT_TRUE(s.all().empty());
      s.setInt("totaldollar", 10);
    }
    warning.clear();
    EXPECT_EQ(openPage(page, &warning).getInt("totaldollar"), 10) << "the fresh save works";
    EXPECT_TRUE(warning.empty()) << warning;

    // The added byte makes this text differ from the first, so the two checks below can tell which
    // text ended up in which slot.
    page.slots["tickettown.progress"] = c.text + "\x01";  // damaged again: a second copy
    openPage(page, &warning);
    EXPECT_EQ(page.slots.at("tickettown.progress.corrupt-1"), c.text);
    EXPECT_EQ(page.slots.at("tickettown.progress.corrupt-2"), c.text + "\x01");
  }
}

// Version 1 text has a count but no checksum and must still load without a warning. The first
// change then rewrites the whole slot as version 2.
TEST(BrowserSave, SavesWithoutAChecksumStillLoad) {
  Page page;
  page.slots["tickettown.progress"] = "tickettown-progress 1\ni totaldollar 50\ns 1Unlocked True\nend 2\n";
  std::string warning;
  {
    Store s = openPage(page, &warning);
    EXPECT_TRUE(warning.empty()) << warning;
    EXPECT_EQ(s.getInt("totaldollar"), 50);
    EXPECT_EQ(s.getString("1Unlocked"), "True");
    s.setInt("totaldollar", 40);
  }
  // rfind limited to position 0 is a test for how the text begins.
  EXPECT_EQ(page.slots.at("tickettown.progress").rfind("tickettown-progress 2\n", 0), 0u) << "rewritten with one";
  EXPECT_EQ(openPage(page, &warning).getInt("totaldollar"), 40);
  EXPECT_TRUE(warning.empty()) << warning;
}

TEST(BrowserSave, RefusedWritesLoseNothing) {
  Page page;
  Store s = openPage(page);
  s.setInt("totaldollar", 5);
  ASSERT_TRUE(s.flush());
  // From here set() returns false and leaves the slot alone, as a full browser storage would.
  page.refuse = true;
  s.setInt("totaldollar", 4);
  s.setString("1Unlocked", "True");
  EXPECT_FALSE(s.flush());
  EXPECT_TRUE(s.failing());
  EXPECT_NE(s.lastError().find("refused to store tickettown.progress"), std::string::npos) << s.lastError();
  EXPECT_EQ(s.pendingChanges(), 2u);
  // This second store reads the slot while the first still holds its two unsaved changes. It has
  // no changes of its own, so closing it writes nothing.
  EXPECT_EQ(openPage(page).getInt("totaldollar"), 5) << "what was saved before stays as it was";
  page.refuse = false;
  EXPECT_TRUE(s.flush()) << "the refused frame lands with the next one";
  EXPECT_FALSE(s.failing());
  EXPECT_EQ(openPage(page).getString("1Unlocked"), "True");

  // An unreadable save that cannot be kept aside is left exactly as it is.
  page.slots["tickettown.progress"] = "damaged";
  // Now it is the copy for the kept-aside slot that is refused. Starting afresh would overwrite
  // the only copy of the save, so no back end is given at all.
  page.refuse = true;
  std::string warning;
  EXPECT_EQ(makeTextSlotBackend(std::make_unique<PageSlots>(&page), "tickettown.progress", &warning), nullptr);
  EXPECT_NE(warning.find("left as it is"), std::string::npos) << warning;
  EXPECT_EQ(page.slots.at("tickettown.progress"), "damaged");
}
