// One pass's reading of the WB database for a batch of codes: the statements,
// the bound codes and how each stored value becomes part of the snapshot.
#include <gtest/gtest.h>

#include "support/test_world.h"
#include "fixtures/wb_fixture.h"
#include "wbdb/wb_database.h"
#include "wbdb/wb_snapshot.h"

namespace morvane {
namespace {

using testing::WbBlob;
using testing::WbFixture;
using testing::WbGoods;
using testing::WbValue;
using testing::WbVariant;

// Each compared column gets its own placeholder list, so a batch of n codes is bound once per
// column: two codes over the six goods columns make 12 placeholders, and two over the two pending
// columns make 4.
TEST(WbStatements, TextsForABatch) {
  EXPECT_EQ(placeholder_list(1), "?");
  EXPECT_EQ(placeholder_list(3), "?,?,?");
  EXPECT_EQ(goods_query(2, true, true),
            "select item_uid, cell, acceptance_unix_timestamp, coalesce(status, ''), coalesce(buyer_sid, ''), "
            "scanned_code, encoded_scanned_code, ext_barcode, barcode, cast(shk_code as text), "
            "cast(sticker_code as text) from goods_in_pick_point where scanned_code in (?,?) or "
            "encoded_scanned_code in (?,?) or ext_barcode in (?,?) or barcode in (?,?) or "
            "cast(shk_code as text) in (?,?) or cast(sticker_code as text) in (?,?)");
  // With both flags off, literals stand in for the mark, status and buyer columns, so every later
  // column keeps its position in the result. The 40 characters end three letters into
  // scanned_code, still the sixth column.
  EXPECT_EQ(goods_query(1, false, false).substr(0, 40), "select item_uid, cell, null, '', '', sca");
  EXPECT_EQ(foreign_query(1),
            "select shk, sticker, ext_barcode from goods_not_in_pickpoint where shk in (?) or sticker in (?) "
            "or ext_barcode in (?)");
  EXPECT_EQ(pending_query(2),
            "select scanned_code, encoded_scanned_code from pending_goods where scanned_code in (?,?) or "
            "encoded_scanned_code in (?,?)");
}

// Tests fill the fixture and then call read(), which writes it out and reads it back. GoogleTest
// builds a new object for each test, so nothing carries over between tests, but within one test
// the fixture keeps its contents from read to read.
class WbSnapshot : public ::testing::Test {
 protected:
  // Must stay declared before path, whose initializer calls world.root(); members are initialized
  // in declaration order.
  testing::TestWorld world{false};
  std::string path = world.root() + "/wb_point_db.sqlite";
  WbFixture fixture;

  // Writes the file anew on every call, so a test may change the fixture between two reads. The
  // flags come from the caller and are not probed from the file, which lets a test ask for columns
  // the file does not have.
  std::expected<LookupSnapshot, std::string> read(const std::vector<std::string>& batch, bool mark = true,
                                                  bool status = true) {
    // EXPECT is used because the ASSERT macros return void and would not compile in a function
    // with a result. The test therefore goes on after a failure, and the check of db below keeps
    // an error from being dereferenced.
    EXPECT_EQ(testing::write_wb_fixture(path, fixture), "");
    auto db = open_wb_db(path);
    EXPECT_TRUE(db);
    if (!db) return std::unexpected(db.error());
    return read_snapshot(db->get(), batch, mark, status);
  }

  // The code goes into scanned_code alone; passing {} leaves that column NULL, so a test can set
  // some other code column as the only one that can match.
  static WbGoods goods(std::string uid, WbValue cell, WbValue code) {
    WbGoods g;
    g.item_uid = std::move(uid);
    g.cell = std::move(cell);
    g.scanned_code = std::move(code);
    g.status = std::string("GOODS_READY");
    return g;
  }
};

TEST_F(WbSnapshot, EachCodeColumnFindsItsRow) {
  WbGoods a = goods("A", std::string("1"), {});
  a.encoded_scanned_code = std::string("enc-1");
  WbGoods b = goods("B", std::string("2"), {});
  b.ext_barcode = std::string("ext-2");
  WbGoods c = goods("C", std::string("3"), {});
  c.barcode = std::string("bar-3");
  WbGoods d = goods("D", std::string("4"), {});
  d.shk_code = std::int64_t{123456789};  // an integer column, compared as text
  WbGoods e = goods("E", std::string("5"), {});
  e.sticker_code = std::string("987654");  // INTEGER affinity stores it as a number
  WbGoods f = goods("F", std::string("6"), std::string("scan-6"));
  fixture.goods = {a, b, c, d, e, f};
  auto snap = read({"enc-1", "ext-2", "bar-3", "123456789", "987654", "scan-6", "absent"});
  ASSERT_TRUE(snap) << snap.error();
  // "absent" matches no row and adds no entry, hence six rows for seven codes. The size is
  // compared before the indexing below, which on a standard map would itself add an entry for a
  // missing key.
  EXPECT_EQ(snap->rows.size(), 6u);
  EXPECT_EQ(snap->rows["enc-1"].item_uid, "A");
  EXPECT_EQ(snap->rows["ext-2"].item_uid, "B");
  EXPECT_EQ(snap->rows["bar-3"].item_uid, "C");
  EXPECT_EQ(snap->rows["123456789"].item_uid, "D");
  EXPECT_EQ(snap->rows["987654"].item_uid, "E");
  EXPECT_EQ(snap->rows["scan-6"].item_uid, "F");
}

// A row is filed under each batch code it matches, so X appears twice. The goods statement has no
// order by, so for a shared code the winner is the row SQLite returns last, here the later one in
// fixture.goods.
TEST_F(WbSnapshot, OneRowUnderSeveralCodesAndTheLastRowWins) {
  WbGoods both = goods("X", std::string("1"), std::string("code-1"));
  both.barcode = std::string("code-2");
  WbGoods first = goods("first", std::string("7"), {});
  first.barcode = std::string("dup");
  WbGoods second = goods("second", std::string("8"), {});
  second.barcode = std::string("dup");
  fixture.goods = {both, first, second};
  auto snap = read({"code-1", "code-2", "dup"});
  ASSERT_TRUE(snap);
  EXPECT_EQ(snap->rows["code-1"].item_uid, "X");
  EXPECT_EQ(snap->rows["code-2"].item_uid, "X");
  EXPECT_EQ(snap->rows["dup"].item_uid, "second");
}

// A NULL or blob uid becomes an empty string, while a NULL or blob cell stays nullopt. Text keeps
// its spaces as a cell (" 7 ") but is trimmed as a mark. A real mark loses its fraction, so
// 1700000000123.75 gives 1700000000123; the text "1.7e12" is no whole number and gives no mark.
TEST_F(WbSnapshot, StoredValuesOfAnyClass) {
  struct {
    WbValue uid, cell, mark;
    std::string want_uid;
    std::optional<std::string> want_cell;
    std::optional<std::int64_t> want_mark;
  } cases[] = {
      {{}, {}, {}, "", std::nullopt, std::nullopt},
      {std::int64_t{77}, 12.9, std::string(" 1700000000123 "), "77", "12.9", 1700000000123},
      {std::string("u"), std::string(" 7 "), std::string("1.7e12"), "u", " 7 ", std::nullopt},
      {std::string("u"), std::int64_t{3}, 1700000000123.75, "u", "3", 1700000000123},
      {WbBlob{"uid"}, WbBlob{"5"}, WbBlob{"1"}, "", std::nullopt, std::nullopt},
      {std::string("u"), std::int64_t{3}, std::int64_t{-5}, "u", "3", -5},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(i);
    WbGoods g = goods("", cases[i].cell, std::string("c"));
    // Set after the helper, which takes the uid only as a string, while a case may need an
    // integer, a blob or NULL.
    g.item_uid = cases[i].uid;
    g.acceptance = cases[i].mark;
    fixture.goods = {g};
    auto snap = read({"c"});
    ASSERT_TRUE(snap);
    const WbGoodsRow& row = snap->rows["c"];
    EXPECT_EQ(row.item_uid, cases[i].want_uid);
    EXPECT_EQ(row.cell, cases[i].want_cell);
    EXPECT_EQ(row.acceptance, cases[i].want_mark);
  }
}

TEST_F(WbSnapshot, StatusColumnsOrTheirAbsence) {
  WbGoods g = goods("u", std::int64_t{1}, std::string("c"));
  g.status = std::string("ISSUED");
  g.buyer_sid = std::string("B1");
  fixture.goods = {g};
  auto with = read({"c"});
  ASSERT_TRUE(with);
  EXPECT_EQ(with->rows["c"].status, "ISSUED");
  EXPECT_EQ(with->rows["c"].buyer_sid, "B1");
  // The file still holds ISSUED and B1; the false flag alone makes the statement select '' in
  // their place.
  auto without = read({"c"}, true, false);
  ASSERT_TRUE(without);
  EXPECT_EQ(without->rows["c"].status, "");
  EXPECT_EQ(without->rows["c"].buyer_sid, "");

  g.status = {};
  fixture.goods = {g};
  EXPECT_EQ(read({"c"})->rows["c"].status, "");  // NULL reads as empty
}

// A matching row contributes all its codes, not just the one asked for: f1 brings st-1 along, f2
// brings the integer 42 as text, and the blob sticker adds nothing. The results are vectors, so
// order counts: row by row, and within a row in the order the statement selects the columns.
TEST_F(WbSnapshot, ForeignAndPendingCodesOfMatchingRows) {
  fixture.foreign = {{std::string("f1"), std::string("st-1"), {}},
                     {std::int64_t{42}, WbBlob{"b"}, std::string("f2")},
                     {std::string("other"), std::string("x"), std::string("y")}};
  fixture.pending = {{std::string("p1"), std::string("p1-enc")}, {std::string("z"), std::string("z")}};
  auto snap = read({"f1", "f2", "p1-enc"});
  ASSERT_TRUE(snap);
  EXPECT_EQ(snap->foreign_codes, (std::vector<std::string>{"f1", "st-1", "42", "f2"}));
  EXPECT_EQ(snap->pending_codes, (std::vector<std::string>{"p1", "p1-enc"}));
}

// The batch code "c" occurs in none of these tables, yet their contents arrive. A try_on_goods
// pair is split, B2 joining the buyers and G1 the items, and both return tables feed the one
// returned_items set.
TEST_F(WbSnapshot, SignSetsAreReadWhole) {
  fixture.try_on_buyers = {"B1"};
  fixture.try_on_goods = {{"B2", "G1"}};
  fixture.return_goods = {"R1"};
  fixture.returned_goods = {"R2"};
  auto snap = read({"c"});
  ASSERT_TRUE(snap);
  EXPECT_TRUE(snap->signs_read);
  EXPECT_EQ(snap->try_on_buyers, (CodeSet{"B1", "B2"}));
  EXPECT_EQ(snap->try_on_items, (CodeSet{"G1"}));
  EXPECT_EQ(snap->returned_items, (CodeSet{"R1", "R2"}));

  // Here R2's table is gone. The pass still succeeds and keeps what the other tables gave, but
  // signs_read turns false, because an item missing from returned_items no longer proves that it
  // was not returned.
  fixture.variant = WbVariant::no_sign_table;
  auto partial = read({"c"});
  ASSERT_TRUE(partial);
  EXPECT_FALSE(partial->signs_read);
  EXPECT_EQ(partial->returned_items, (CodeSet{"R1"}));
  EXPECT_EQ(partial->try_on_buyers, (CodeSet{"B1", "B2"}));
}

// Pasted into the statement, these texts would break it or alter its condition. The first check
// catches a broken statement, the second a condition that wrongly lets the "plain" row through.
TEST_F(WbSnapshot, CodesAreBoundNeverPartOfTheStatement) {
  fixture.goods = {goods("u", std::int64_t{1}, std::string("plain"))};
  auto snap = read({"' or 1=1 --", "x') or ('1'='1"});
  ASSERT_TRUE(snap) << snap.error();
  EXPECT_TRUE(snap->rows.empty());
}

// The fixture has no goods rows, so each failure comes from the statement itself. A missing column
// fails the read only when its flag asks for it; with the flag off a literal is selected and the
// read succeeds.
TEST_F(WbSnapshot, MissingTableOrColumnFailsThePass) {
  fixture.variant = WbVariant::no_goods_table;
  EXPECT_FALSE(read({"c"}));
  fixture.variant = WbVariant::no_acceptance_column;
  EXPECT_FALSE(read({"c"}, true, true));  // the probe has not caught up yet
  EXPECT_TRUE(read({"c"}, false, true));
  fixture.variant = WbVariant::no_status_columns;
  EXPECT_FALSE(read({"c"}, true, true));
  EXPECT_TRUE(read({"c"}, true, false));
}

}  // namespace
}  // namespace morvane
