// The result list's model: columns, texts, alignment, names in any encoding, and how it
// tells the view of rows appended or shown afresh.
#include <gtest/gtest.h>

#include <QFile>
#include <QSignalSpy>
#include <vector>

#include "CResultModel.h"
#include "EntryStore.h"
#include "QtTestUtil.h"

namespace {
// A file as a search records it: the store gives it its group id.
struct Hand {
    std::string folder;
    std::string name;
    int64_t size;
    std::string hash;  // 32 hexadecimal digits, or "Error"
};

Hand Entry(std::string folder, std::string name, int64_t size, std::string hash) {
    return Hand{std::move(folder), std::move(name), size, std::move(hash)};
}

const char kHashA[] = "900150983cd24fb0d6963f7d28e17f72";
const char kHashB[] = "0cc175b9c0f1b6a831c399e269772661";

// A model over a store of its own, told of each batch as the session tells it.
struct Shown {
    EntryStore store;
    CResultModel model{store};
    void Append(const std::vector<Hand>& batch) {
        for (const Hand& hand : batch) {
            const uint32_t folder = store.AddFolder(hand.folder, EntryStore::kNoFolder, 0, {});
            unsigned char digest[16];
            for (size_t i = 0; i < 16 && hand.hash.size() == 32; ++i)
                digest[i] =
                    static_cast<unsigned char>(std::stoi(hand.hash.substr(2 * i, 2), nullptr, 16));
            store.AddFile(folder, hand.name, hand.size, hand.hash.size() == 32 ? digest : nullptr);
        }
        store.Publish();
        model.RowsChanged(store.Count(), false);
    }
};

Qt::Alignment Alignment(const QVariant& value) {
    return Qt::Alignment(value.toInt());
}
}  // namespace

TEST(ResultModel, HasTheFiveColumnsOfTheTable) {
    Shown list;
    CResultModel& model = list.model;
    ASSERT_EQ(model.columnCount(), 5);
    struct Column {
        const char* header;
        Qt::Alignment horizontal;
        int width;
    };
    const Column expected[] = {
        {"Id", Qt::AlignRight, 45},      {"Dossier", Qt::AlignLeft, 100},
        {"Fichier", Qt::AlignLeft, 195}, {"Taille", Qt::AlignRight, 70},
        {"Hash", Qt::AlignLeft, 210},
    };
    list.Append({Entry("/d/", "f", 3, kHashA)});
    for (int column = 0; column < 5; ++column) {
        SCOPED_TRACE(column);
        EXPECT_EQ(model.headerData(column, Qt::Horizontal).toString().toStdString(),
                  expected[column].header);
        EXPECT_EQ(Alignment(model.headerData(column, Qt::Horizontal, Qt::TextAlignmentRole)) &
                      Qt::AlignHorizontal_Mask,
                  expected[column].horizontal);
        EXPECT_EQ(Alignment(model.data(model.index(0, column), Qt::TextAlignmentRole)) &
                      Qt::AlignHorizontal_Mask,
                  expected[column].horizontal);
        EXPECT_EQ(ResultColumns::kColumns[column].width, expected[column].width);
        // Rows are read, never edited.
        EXPECT_FALSE(model.flags(model.index(0, column)) & Qt::ItemIsEditable);
    }
    EXPECT_FALSE(model.headerData(5, Qt::Horizontal).isValid());
    EXPECT_FALSE(model.headerData(0, Qt::Vertical).isValid());
}

TEST(ResultModel, ShowsEachFieldAsText) {
    struct Case {
        Hand entry;
        std::vector<std::string> cells;
    };
    const Case cases[] = {
        {Entry("/data/", "a.txt", 3, kHashA), {"0", "/data/", "a.txt", "3", kHashA}},
        // A failed digest and an unreadable size.
        {Entry("/data/", "fifo", -1, "Error"), {"-1", "/data/", "fifo", "-1", "Error"}},
        // Sizes past 32 bits; a group whose first file came before.
        {Entry("/big/", "disk.img", 5000000000LL, kHashB),
         {"2", "/big/", "disk.img", "5000000000", kHashB}},
        {Entry("/e/", "empty", 0, kHashA), {"0", "/e/", "empty", "0", kHashA}},
    };
    Shown list;
    CResultModel& model = list.model;
    std::vector<Hand> rows;
    for (const Case& c : cases) rows.push_back(c.entry);
    list.Append(rows);
    ASSERT_EQ(model.rowCount(), 4);
    for (int row = 0; row < 4; ++row) {
        for (int column = 0; column < 5; ++column) {
            SCOPED_TRACE(::testing::Message() << row << "," << column);
            EXPECT_EQ(Cell(model, row, column), cases[row].cells[static_cast<size_t>(column)]);
        }
    }
    EXPECT_FALSE(model.data(model.index(4, 0)).isValid());
}

TEST(ResultModel, ShowsNamesInTheFileSystemEncodingAndKeepsTheirBytes) {
    // "été" in UTF-8, and a name whose byte 0xE9 is no UTF-8 at all.
    const std::string utf8Folder =
        "/donn\xC3\xA9"
        "es/";
    const std::string utf8Name = "\xC3\xA9t\xC3\xA9.txt";
    const std::string latin1Name = "caf\xE9.txt";
    Shown list;
    CResultModel& model = list.model;
    list.Append({Entry(utf8Folder, utf8Name, 1, kHashA), Entry(utf8Folder, latin1Name, 1, kHashA)});

    EXPECT_EQ(model.data(model.index(0, 1)).toString(), QString::fromUtf8("/donn\u00e9es/"));
    EXPECT_EQ(model.data(model.index(0, 2)).toString(), QString::fromUtf8("\u00e9t\u00e9.txt"));
    // The stray byte is shown as a replacement, and the rest of the name survives.
    const QString shown = model.data(model.index(1, 2)).toString();
    EXPECT_TRUE(shown.startsWith(QStringLiteral("caf"))) << shown.toStdString();
    EXPECT_TRUE(shown.endsWith(QStringLiteral(".txt"))) << shown.toStdString();
    EXPECT_TRUE(shown.contains(QChar(QChar::ReplacementCharacter))) << shown.toStdString();
    // Encoding the shown name back gives the file system's bytes for the good name.
    EXPECT_EQ(QFile::encodeName(model.data(model.index(0, 2)).toString()).toStdString(), utf8Name);
    // The rows keep the bytes as they came.
    EXPECT_EQ(model.Row(1).fileName, latin1Name);
    EXPECT_EQ(model.Row(0).folder, utf8Folder);
}

TEST(ResultModel, TellsTheViewOfAppendedRowsAndOfRowsShownAfresh) {
    Shown list;
    CResultModel& model = list.model;
    QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
    QSignalSpy reset(&model, &QAbstractItemModel::modelReset);
    list.Append({Entry("/d/", "a", 1, kHashA), Entry("/d/", "b", 1, kHashA)});
    model.RowsChanged(2, false);  // told again: nothing new
    list.Append({Entry("/d/", "c", 1, kHashA)});

    ASSERT_EQ(model.rowCount(), 3);
    EXPECT_EQ(Cell(model, 0, 2), "a");
    EXPECT_EQ(Cell(model, 1, 2), "b");
    EXPECT_EQ(Cell(model, 2, 2), "c");
    // One notice per batch, naming where its rows landed; none when the count stays.
    ASSERT_EQ(inserted.count(), 2);
    EXPECT_EQ(inserted[0][1].toInt(), 0);
    EXPECT_EQ(inserted[0][2].toInt(), 1);
    EXPECT_EQ(inserted[1][1].toInt(), 2);
    EXPECT_EQ(inserted[1][2].toInt(), 2);
    EXPECT_EQ(reset.count(), 0);

    // Rows recorded but not told yet are not shown: the view hears first.
    list.store.AddFile(list.store.AddFolder("/d/", EntryStore::kNoFolder, 0, {}), "d", 1, nullptr);
    list.store.Publish();
    EXPECT_EQ(model.rowCount(), 3);
    EXPECT_FALSE(model.data(model.index(3, 0)).isValid());

    // Shown afresh before the store is cleared: no row is read past the end meanwhile.
    model.RowsChanged(0, true);
    list.store.Clear();
    EXPECT_EQ(model.rowCount(), 0);
    EXPECT_FALSE(model.data(model.index(0, 0)).isValid());
    EXPECT_EQ(reset.count(), 1);
}
