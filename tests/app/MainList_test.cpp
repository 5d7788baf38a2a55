// The file list as a whole: selection and the current row, keys, playing,
// the context menu, sorting by each kind of column, refresh and clear.
#include "MainTestSupport.h"

#include "ID3_Tag.h"
#include "Options.h"
#include "PathText.h"

#include <QHeaderView>
#include <QMenu>
#include <QPlainTextEdit>

namespace {

using namespace maintest;

// Each test calls the main window's list handlers directly or sends mouse and key events, then
// reads back what they leave: CurrentItem, the panel texts, the enabled buttons, and the fixture's
// boxes and opened lists. AddThree makes rows that can be loaded because files stand behind them.
// AddRow makes bare rows for tests that only sort or draw.
class ListTest : public MainWindowTest {
protected:
    // The base SetUp has to run first, as the next line already uses MainForm. Each test of this
    // class starts with UseImport unchecked.
    void SetUp() override
    {
        MainWindowTest::SetUp();
        MainForm->UseImport->setChecked(false);
    }

    // Three files with titles, rows 0 to 2.
    void AddThree()
    {
        // Each title contains its file name, so a panel text such as "Title b.mp3" proves which
        // row was loaded, not merely that some row was.
        for (const char* name : {"a.mp3", "b.mp3", "c.mp3"})
            AddFile(name, V2Tag(V2Frame("TIT2", TextBody(std::string("Title ") + name))) + MpegFrames(1));
    }

    // A row with given texts and no file behind it.
    int AddRow(const QString& caption, const QMap<int, QString>& subItems)
    {
        // The map keys are the fc numbers, which lie one below the view's columns because column 0
        // is the caption: a text stored under fcSize is drawn in column fcSize + 1. The result is
        // used as the row's index.
        TFileRow row;
        row.Name = caption;
        for (auto it = subItems.begin(); it != subItems.end(); ++it)
            row.SetSubItemText(it.key(), it.value());
        return MainForm->FileList->AddRow(row);
    }

    // Reads the captions from the top row down, so comparing the result checks the order of the
    // rows and their number at once.
    QStringList Captions()
    {
        QStringList out;
        for (int row = 0; row < MainForm->FileList->Count(); ++row)
            out << MainForm->FileList->Caption(row);
        return out;
    }

    // Calls the release handler without a real event, so the list does not act on the key itself
    // and the selection stays as the test set it. The key number is passed on unchanged.
    void Key(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        MainForm->FileListKeyUp(MainForm->FileList, key, modifiers);
    }

    // Stands for one header click. The handler remembers the last column, so a second call with
    // the same column turns the order round, while another column starts ascending.
    void Sort(int column) { MainForm->FileListColumnClick(MainForm->FileList, column); }
};

TEST_F(ListTest, EmptyListIgnoresClicksKeysAndPlaying)
{
    MainForm->FileListClick(MainForm->FileList);
    MainForm->FileListDblClick(MainForm->FileList);
    Key(0x28);
    EXPECT_EQ(MainForm->CurrentItem, -1);
    EXPECT_FALSE(MainForm->DeleteBtn->isEnabled());
    // The select-all key has an effect even without rows: DeleteBtn is expected to go on, while
    // SaveBtn stays off and CurrentItem remains -1.
    Key(0x41, Qt::ControlModifier);
    EXPECT_TRUE(MainForm->DeleteBtn->isEnabled());
    EXPECT_FALSE(MainForm->SaveBtn->isEnabled());
    EXPECT_EQ(MainForm->CurrentItem, -1);
    // Double-clicking with no row gives no message, unlike double-clicking with two rows in
    // PlayingNeedsExactlyOneRow.
    EXPECT_TRUE(boxes.isEmpty());
    EXPECT_TRUE(opened.isEmpty());
}

TEST_F(ListTest, ClicksMoveTheCurrentRow)
{
    AddThree();
    Select({1});
    EXPECT_EQ(MainForm->CurrentItem, 1);
    EXPECT_EQ(MainForm->TitleV2->text(), QStringLiteral("Title b.mp3"));
    EXPECT_EQ(MainForm->FileLoaded->text(), QStringLiteral("b.mp3"));
    EXPECT_TRUE(MainForm->SaveBtn->isEnabled());
    EXPECT_TRUE(MainForm->RenameBtn->isEnabled());
    EXPECT_TRUE(MainForm->DeleteBtn->isEnabled());
    // Off for one row and on for two below, although AddThree writes no ID3v1 block into its
    // files. With two rows selected the button therefore does not depend on the tags found.
    EXPECT_FALSE(MainForm->DeleteID3v1Btn->isEnabled());

    // Ctrl+click on another row: the current row stays selected, no reload.
    MainForm->TitleV2->setText(QStringLiteral("being edited"));
    Select({1, 2});
    EXPECT_EQ(MainForm->CurrentItem, 1);
    // The typed text differs from the title in the file, so a reload would show here as "Title
    // b.mp3".
    EXPECT_EQ(MainForm->TitleV2->text(), QStringLiteral("being edited"));
    EXPECT_TRUE(MainForm->DeleteID3v1Btn->isEnabled());
    EXPECT_TRUE(MainForm->DeleteID3v2Btn->isEnabled());

    // The current row deselected: the lowest selected row takes its place.
    Select({2, 0});
    // The rows were named as 2, 0, so a handler that took the first one named would give 2 here
    // and fail.
    EXPECT_EQ(MainForm->CurrentItem, 0);
    EXPECT_EQ(MainForm->TitleV2->text(), QStringLiteral("Title a.mp3"));

    // Nothing selected: no current row.
    Select({});
    EXPECT_EQ(MainForm->CurrentItem, -1);
    EXPECT_EQ(MainForm->TitleV2->text(), QString());
    EXPECT_EQ(MainForm->FileLoaded->text(), QStringLiteral("No File Loaded!"));
    for (QWidget* button : std::initializer_list<QWidget*>{MainForm->SaveBtn, MainForm->DeleteBtn, MainForm->RenameBtn,
                                                           MainForm->DeleteID3v1Btn, MainForm->DeleteID3v2Btn})
        EXPECT_FALSE(button->isEnabled()) << button->objectName().toStdString();
}

TEST_F(ListTest, ClickOnEmptySpaceBelowTheRowsClearsTheSelection)
{
    AddThree();
    Select({0});
    // The list is a scroll area, so mouse events must go to its viewport and positions count from
    // the viewport's corner. Five pixels above the bottom edge is empty space as long as the three
    // rows do not fill the view.
    QWidget* viewport = MainForm->FileList->viewport();
    QTest::mouseClick(viewport, Qt::LeftButton, Qt::NoModifier, QPoint(20, viewport->height() - 5));
    EXPECT_EQ(MainForm->CurrentItem, -1);
    EXPECT_EQ(MainForm->FileLoaded->text(), QStringLiteral("No File Loaded!"));

    // CurrentItem is -1 at this point, so the click has to load row 1 from scratch, as no earlier
    // current row can satisfy the checks.
    const QRect second = MainForm->FileList->RowRect(1);
    QTest::mouseClick(viewport, Qt::LeftButton, Qt::NoModifier, second.center());
    EXPECT_EQ(MainForm->CurrentItem, 1);
    EXPECT_EQ(MainForm->TitleV2->text(), QStringLiteral("Title b.mp3"));
}

TEST_F(ListTest, OnlyTheNavigationAndLetterKeysReload)
{
    AddThree();
    struct Case {
        int key;
        bool reloads;
    };
    // Neighbouring numbers pin the ends of two ranges: 0x42 and 0x59 reload while 0x41 and 0x5A do
    // not, and 0x62 and 0x79 reload while 0x61 and 0x7A do not. An end moved by one breaks a case.
    const Case cases[] = {
        {0x42, true},  {0x59, true},  {0x26, true},  {0x28, true},  {0x20, true},  {0x24, true},
        {0x62, true},  {0x79, true},  {0x41, false}, {0x5A, false}, {0x25, false}, {0x27, false},
        {0x2E, false}, {0x60, false}, {0x61, false}, {0x7A, false}, {0x7B, false},
    };
    for (const Case& c : cases) {
        MainForm->FileList->clearSelection();
        MainForm->FileList->SetSelected(2, true);
        // CurrentItem is reset behind the handler's back while row 2 stays selected. A key that
        // reloads must then find row 2 again, and an ignored key leaves -1.
        MainForm->CurrentItem = -1;
        Key(c.key);
        EXPECT_EQ(MainForm->CurrentItem, c.reloads ? 2 : -1) << std::hex << c.key;
    }

    // Typed on the list itself: Down moves the selection, its release loads
    // the row; so do keypad 2 and End; keypad 1 and Left do not reload.
    Select({0});
    QTest::keyClick(MainForm->FileList, Qt::Key_Down);
    EXPECT_EQ(MainForm->CurrentItem, 1);
    EXPECT_EQ(MainForm->TitleV2->text(), QStringLiteral("Title b.mp3"));
    struct Typed {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        bool reloads;
    };
    const Typed typed[] = {{Qt::Key_2, Qt::KeypadModifier, true},    {Qt::Key_Asterisk, Qt::KeypadModifier, true},
                           {Qt::Key_Home, Qt::KeypadModifier, true},  // keypad 7, Num Lock off
                           {Qt::Key_End, Qt::NoModifier, true},      {Qt::Key_1, Qt::KeypadModifier, false},
                           {Qt::Key_Left, Qt::NoModifier, false}};
    for (const Typed& t : typed) {
        MainForm->FileList->clearSelection();
        MainForm->FileList->SetSelected(2, true);
        MainForm->CurrentItem = -1;
        // Only the release is sent. A press of Home or End would move the selection away from row
        // 2 before the handler looks at it. Unlike Key above, this also covers the translation
        // from Qt's key and modifiers to the number the handler tests.
        QTest::keyRelease(MainForm->FileList, t.key, t.modifiers);
        EXPECT_EQ(MainForm->CurrentItem, t.reloads ? 2 : -1) << t.key;
    }
}

TEST_F(ListTest, CtrlASelectsEverythingAndLoadsTheFirstRowOnlyWithoutACurrentOne)
{
    AddThree();
    // No row was current before, so the key must both select and load; the focus is expected on
    // the loaded row as well.
    Key(0x41, Qt::ControlModifier);
    EXPECT_EQ(MainForm->FileList->SelCount(), 3);
    EXPECT_EQ(MainForm->CurrentItem, 0);
    EXPECT_EQ(MainForm->FileLoaded->text(), QStringLiteral("a.mp3"));
    EXPECT_EQ(MainForm->TitleV2->text(), QStringLiteral("Title a.mp3"));
    EXPECT_EQ(MainForm->FileList->Focused(), 0);

    Select({2});
    // An unsaved edit marks the panel: if selecting everything reloaded row 2 or went to row 0,
    // this text would be lost.
    MainForm->TitleV2->setText(QStringLiteral("being edited"));
    Key(0x41, Qt::ControlModifier);
    EXPECT_EQ(MainForm->FileList->SelCount(), 3);
    EXPECT_EQ(MainForm->CurrentItem, 2);
    EXPECT_EQ(MainForm->TitleV2->text(), QStringLiteral("being edited"));
}

TEST_F(ListTest, GridLinesAreDrawnAndLeaveSelectedRowsReadable)
{
    AddThree();
    TListView* list = MainForm->FileList;
    // The list gets a rule of its own before the grid is switched on, so the end of the test can
    // show that switching off removes the grid's rules and nothing else.
    const QString ownSheet = QStringLiteral("QTreeView { font-style: italic; }");
    list->setStyleSheet(ownSheet);
    Select({1});
    // Allows a difference of 8 in each channel, so that slight blending still counts. For the
    // grid's 0xc8, which is 200, values from 192 to 208 pass.
    const auto near = [](QRgb pixel, const QColor& colour) {
        const QColor c(pixel);
        return qAbs(c.red() - colour.red()) <= 8 && qAbs(c.green() - colour.green()) <= 8 &&
               qAbs(c.blue() - colour.blue()) <= 8;
    };
    // Pixels that pass the test in the area of the list as it is drawn now.
    const auto countIf = [&](const std::function<bool(QRgb)>& test, const std::function<QRect()>& area) {
        QCoreApplication::processEvents();
        const QImage image = list->viewport()->grab().toImage();
        const QRect r = area() & image.rect();
        int n = 0;
        for (int y = r.top(); y <= r.bottom(); ++y)
            for (int x = r.left(); x <= r.right(); ++x)
                n += test(image.pixel(x, y));
        return n;
    };
    const auto count = [&](const QColor& colour, const std::function<QRect()>& area) {
        return countIf([&](QRgb pixel) { return near(pixel, colour); }, area);
    };
    const QColor grid(0xc8, 0xc8, 0xc8);
    // Down through the three rows in the middle of the caption column, and
    // across the first row.
    const auto down = [&] {
        // A strip one pixel wide crosses each horizontal line once, so the count is close to the
        // number of lines. The 2 extra pixels take in a line drawn at the bottom edge of the last
        // row.
        const int x = list->header()->sectionSize(0) / 2;
        return QRect(x, 0, 1, list->RowRect(2).bottom() + 2);
    };
    const auto across = [&] {
        // One pixel high through the middle of row 0, which is not selected, so it meets the
        // vertical lines and stays clear of the horizontal ones.
        const QRect row = list->RowRect(0);
        return QRect(0, row.center().y(), row.width(), 1);
    };
    // The caption of the selected row, beside its picture.
    const auto caption = [&] {
        const QRect row = list->RowRect(1);
        // Starts 24 pixels in, past the picture, and ends 6 pixels before the column's edge (30 -
        // 24). Two pixels are left out at the top and bottom, so lines along the row's border are
        // not counted.
        return QRect(24, row.top() + 2, list->header()->sectionSize(0) - 30, row.height() - 4);
    };

    // The baseline: with the grid off the strip holds no pixel of the grid's colour, so pixels
    // found later must come from the grid.
    ASSERT_FALSE(list->GridLines());
    EXPECT_EQ(count(grid, down), 0);

    SetFileListGridLines(list, true);  // the options' switch lands on the list
    EXPECT_TRUE(list->GridLines());
    EXPECT_TRUE(FileListGridLines(list));
    EXPECT_GE(count(grid, down), 2);    // under the rows not selected
    EXPECT_GE(count(grid, across), 5);  // beside each column
    // The selected row still stands out, and its caption shows on it.
    const QColor highlight = list->palette().color(QPalette::Highlight);
    const QRect area = caption();
    // The caption covers part of the highlight, so more than half the area is asked for, not all
    // of it: 100 by 16 pixels would need over 800.
    EXPECT_GT(count(highlight, caption), area.width() * area.height() / 2);
    // Text counts only if it is more than 60 lighter than the highlight, so the check expects
    // light text on a darker selection. Text drawn in the dark colour of ordinary rows would be
    // counted as missing.
    const auto text = [&](QRgb pixel) { return QColor(pixel).lightness() > highlight.lightness() + 60; };
    EXPECT_GT(countIf(text, caption), 20);

    list->SetGridLines(false);
    EXPECT_FALSE(FileListGridLines(list));
    EXPECT_EQ(list->styleSheet(), ownSheet);  // the list's own rules stay
    EXPECT_EQ(count(grid, down), 0);
}

TEST_F(ListTest, PlayingNeedsExactlyOneRow)
{
    AddThree();
    Select({0, 1});
    MainForm->FileListDblClick(MainForm->FileList);
    EXPECT_EQ(boxes, QStringList({QStringLiteral("You must have only one file selected to play it!")}));
    EXPECT_TRUE(opened.isEmpty());

    Select({1});
    MainForm->PlayMP3MIClick(MainForm->PlayMP3MI);
    // An assertion that stops the test, because opened[0] on the next line must not be read from
    // an empty list.
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(opened[0].toLocalFile(), PathOf("b.mp3"));
}

TEST_F(ListTest, ContextMenuFollowsTheSelection)
{
    AddThree();
    struct Case {
        std::initializer_list<int> rows;
        bool some;
        bool play;
    };
    // No row, one row and two rows: the tag items need at least one, playing needs exactly one.
    // The menu itself is expected to open in each case, even with nothing selected.
    const Case cases[] = {{{}, false, false}, {{0}, true, true}, {{0, 2}, true, false}};
    for (const Case& c : cases) {
        MainForm->FileList->clearSelection();
        for (int row : c.rows)
            MainForm->FileList->SetSelected(row, true);
        bool handled = false;
        MainForm->FileListContextPopup(MainForm->FileList, QPoint(), handled);
        EXPECT_TRUE(MainForm->MP3Options->isVisible());
        // Hidden again after each case, so that isVisible() in the next one proves the handler
        // opened the menu anew.
        MainForm->MP3Options->hide();
        for (QAction* item : {MainForm->WriteID3v1, MainForm->WriteID3v2, MainForm->CreateID3v1, MainForm->CreateID3v2})
            EXPECT_EQ(item->isEnabled(), c.some);
        EXPECT_EQ(MainForm->PlayMP3->isEnabled(), c.play);
    }
}

TEST_F(ListTest, DiagnosticsNameTheFirstSelectedAndTheFocusedRow)
{
    AddThree();
    // Cleared after the files were added, so that the whole text can be compared with the two
    // lines this click writes.
    MainForm->DebugMemo->clear();
    MainForm->FileList->SetSelected(1, true);
    MainForm->FileList->SetSelected(2, true);
    // The focus is put on row 2 while the first selected row is 1. With both on the same row, a
    // mix-up of the two values would go unnoticed.
    MainForm->FileList->SetFocused(2);
    MainForm->FileListClick(MainForm->FileList);
    EXPECT_EQ(MainForm->DebugMemo->toPlainText(),
              QStringLiteral("FileList->ItemIndex:   1\nFileList->ItemFocused: c.mp3"));
}

TEST_F(ListTest, SortingByEachKindOfColumn)
{
    // Rows as the loading window fills them, with no file behind them.
    const auto add = [](const char* name, std::uint32_t size, int minutes, int seconds, int bitrate,
                        std::int32_t modified, const char* title) {
        TFileRow row;
        row.Name = QString::fromLatin1(name);
        row.Folder = QStringLiteral("/music/");
        row.Size = size;
        row.Minutes = minutes;
        row.Seconds = seconds;
        row.Bitrate = bitrate;
        row.Modified = modified;
        row.Title = QString::fromLatin1(title);
        MainForm->FileList->AddRow(row);
    };
    // The values are chosen so that comparing them as text gives another order: "10:00" would come
    // before "9:59", "128" before "96", and 1000 before 999.
    add("b.mp3", 30000000, 9, 59, 128, 1500000000, "beta");
    // Read as unsigned, -1900000000 is 2394967296, which is above 1500000000 and 900000000, so
    // this row must come last by date.
    add("ABC.mp3", 999, 10, 0, 96, -1900000000, "Alpha");
    add("abc.mp3", 1000, 0, 30, 0, 900000000, "gamma");
    // No size text was set, so the cell's text is made from Size with the locale's digit grouping.
    // Sorting has to use the number behind it.
    EXPECT_EQ(MainForm->FileList->SubItem(0, fcSize), QLocale().toString(30000000));
    struct Case {
        int column;
        QStringList order;
    };
    // The cases build on each other: each one sorts the order left by the case before and relies
    // on the remembered column. Moving or dropping a row changes what the later ones must expect,
    // above all those with equal keys.
    const Case cases[] = {
        {fcSize + 1, {"ABC.mp3", "abc.mp3", "b.mp3"}},
        {fcSize + 1, {"b.mp3", "abc.mp3", "ABC.mp3"}},   // the same header again: descending
        {fcSize + 1, {"ABC.mp3", "abc.mp3", "b.mp3"}},   // and ascending once more
        {fcTitle + 1, {"ABC.mp3", "b.mp3", "abc.mp3"}},  // letter case ignored
        {fcLength + 1, {"abc.mp3", "b.mp3", "ABC.mp3"}},
        {fcBitrate + 1, {"abc.mp3", "ABC.mp3", "b.mp3"}},
        // A date from 2044 on is a negative packed number, and still the latest.
        {fcModified + 1, {"abc.mp3", "b.mp3", "ABC.mp3"}},
        // abc.mp3 and ABC.mp3 are equal: they keep the order they had.
        {0, {"abc.mp3", "ABC.mp3", "b.mp3"}},
        {fcDirectory + 1, {"abc.mp3", "ABC.mp3", "b.mp3"}},
    };
    for (const Case& c : cases) {
        Sort(c.column);
        EXPECT_EQ(Captions(), c.order) << c.column;
    }
    // The last sort was by a column other than the one before it, so the direction is back to
    // ascending. With three equal folders, the rows simply kept the order of the sort by caption.
    EXPECT_EQ(MainForm->SortColumn, fcDirectory + 1);
    EXPECT_FALSE(MainForm->SortDescending);
}

// A name or folder whose bytes are no UTF-8 shows a replacement character
// for each such byte, and the row keeps the bytes for the path.
TEST_F(ListTest, NamesThatAreNoUtf8AreShownWithReplacementCharacters)
{
    TFileRow row;
    // A lone 0xE9 or 0xFC is Latin-1 for an accented letter but not a complete UTF-8 sequence.
    // PathFromBytes has to carry such a byte inside the QString so that PathBytes can give it
    // back.
    row.Name = PathFromBytes(QByteArray("caf\xE9.mp3"));
    row.Folder = PathFromBytes(QByteArray("/m\xFCsic/"));
    row.OriginalName = row.Name;
    TListView* list = MainForm->FileList;
    list->AddRow(row);
    // Asks the model for the displayed text, which differs from Caption(): the model gives the
    // replacement character, Caption() still gives the name that holds the bytes.
    const auto shown = [list](int column) { return list->Index(0, column).data().toString(); };
    EXPECT_EQ(shown(0), QStringLiteral("caf\uFFFD.mp3"));
    EXPECT_EQ(shown(fcDirectory + 1), QStringLiteral("/m\uFFFDsic/"));
    EXPECT_EQ(shown(fcOriginalName + 1), QStringLiteral("caf\uFFFD.mp3"));
    EXPECT_EQ(list->Caption(0), row.Name);
    // Folder and name are joined with their bytes intact. If the path were built from the shown
    // text, it would contain U+FFFD and name no file on disk.
    EXPECT_EQ(PathBytes(MainForm->GetItemPath(0)), QByteArray("/m\xFCsic/caf\xE9.mp3"));
}

TEST_F(ListTest, ClickingAHeaderSortsByItsColumn)
{
    AddRow(QStringLiteral("big.mp3"), {{fcSize, "2,000"}});
    AddRow(QStringLiteral("small.mp3"), {{fcSize, "10"}});
    QHeaderView* header = MainForm->FileList->header();
    // Aims at the middle of the section, since a press near a divider would start a resize instead
    // of a sort.
    const QPoint size(header->sectionViewportPosition(fcSize + 1) + header->sectionSize(fcSize + 1) / 2,
                      header->height() / 2);
    QTest::mouseClick(header->viewport(), Qt::LeftButton, Qt::NoModifier, size);
    EXPECT_EQ(Captions(), QStringList({"small.mp3", "big.mp3"}));
    QTest::mouseClick(header->viewport(), Qt::LeftButton, Qt::NoModifier, size);
    EXPECT_EQ(Captions(), QStringList({"big.mp3", "small.mp3"}));
}

// Where a cell's text is drawn: the first and last columns of dark pixels
// inside the cell, relative to the cell's left edge and to its right edge.
struct Ink {
    // Both stay -1 when the cell has no dark pixel, so a caller must check for that before
    // comparing distances.
    int fromLeft = -1;
    int fromRight = -1;
};

// Scans the cell column by column from the left and leaves a column at its first dark pixel.
// fromLeft is set once, while fromRight is overwritten by each inked column and so ends with the
// last. In a cell 100 wide with ink in columns 10 to 39 the result is 10 and 60.
Ink InkOf(TListView* list, int row, int column)
{
    QCoreApplication::processEvents();
    const QImage image = list->viewport()->grab().toImage();
    const QRect cell = list->visualRect(list->model()->index(row, column)) & image.rect();
    Ink ink;
    for (int x = cell.left(); x <= cell.right(); ++x) {
        for (int y = cell.top(); y <= cell.bottom(); ++y) {
            // Only dark ink on a lighter ground is found, so the row must not be drawn as
            // selected.
            if (QColor(image.pixel(x, y)).lightness() < 110) {
                if (ink.fromLeft < 0)
                    ink.fromLeft = x - cell.left();
                ink.fromRight = cell.right() - x;
                break;
            }
        }
    }
    return ink;
}

TEST_F(ListTest, CellsTakeTheirColumnsAlignment)
{
    TListView* list = MainForm->FileList;
    const int row =
        AddRow(QStringLiteral("a.mp3"),
               {{fcV1, "Y"}, {fcV2, "Y"}, {fcTitle, "Song"}, {fcBitrate, "96"}, {fcSize, "999"}, {fcLength, "0:05"}});
    // Neither a highlight nor a focus frame may lie in the cells, as InkOf would take their dark
    // pixels for text.
    list->clearSelection();
    list->SetFocused(-1);
    MainForm->SaveBtn->setFocus();  // no focus frame on the row
    enum Where { Left, Centre, Right };
    const struct {
        int column;
        Where where;
    } cases[] = {
        {fcV1 + 1, Centre},    {fcV2 + 1, Centre},  {fcTitle + 1, Left},
        {fcBitrate + 1, Left}, {fcSize + 1, Right}, {fcLength + 1, Right},
    };
    for (const auto& c : cases) {
        const Ink ink = InkOf(list, row, c.column);
        // Without ink both distances are -1, and the centre check below would pass with a
        // difference of 0.
        ASSERT_GE(ink.fromLeft, 0) << c.column;
        switch (c.where) {
        case Left:
            // Less than 8 pixels on the aligned side allows for the cell's margin. More than 10 on
            // the other side shows that the text does not just fill the column, which would look
            // aligned either way.
            EXPECT_LT(ink.fromLeft, 8) << c.column;
            EXPECT_GT(ink.fromRight, 10) << c.column;
            break;
        case Right:
            EXPECT_LT(ink.fromRight, 8) << c.column;
            EXPECT_GT(ink.fromLeft, 10) << c.column;
            break;
        // Centred text may be a few pixels off, through odd widths and the blank space inside the
        // glyphs, so a difference of 3 is accepted.
        case Centre: EXPECT_LE(qAbs(ink.fromLeft - ink.fromRight), 3) << c.column; break;
        }
    }
}

// The columns without width open by a drag at the divider where they sit:
// just right of it opens the next closed column, just left of it still
// resizes the column before.
TEST_F(ListTest, HiddenColumnsOpenByDraggingAtTheirDividerAndSortThen)
{
    // The stamps are chosen so that text order would be wrong: "1256000000" sorts before
    // "641000000" as text, though 641000000 is the smaller number. The folders differ in length so
    // that fitting the column to its texts has a long one to make room for.
    AddRow(QStringLiteral("new.mp3"),
           {{fcModified, "2017-07-14"}, {fcModifiedTS, "1256000000"}, {fcDirectory, "/music/a/"}});
    AddRow(QStringLiteral("old.mp3"),
           {{fcModified, "1999-01-01"}, {fcModifiedTS, "641000000"}, {fcDirectory, "/music/a/long/folder/name/"}});
    TListView* list = MainForm->FileList;
    QHeaderView* header = list->header();
    QWidget* viewport = header->viewport();
    header->resizeSection(0, 120);  // room to the right
    // Width 0 and not hidden are two separate conditions here: the columns take no room, yet Qt
    // does not count them as hidden, so resizing a section is enough to open one.
    for (int column = fcModified + 1; column <= fcOriginalName + 1; ++column) {
        EXPECT_EQ(header->sectionSize(column), 0) << column;
        EXPECT_FALSE(header->isSectionHidden(column)) << column;
    }
    const int y = header->height() / 2;
    // Gives the first x to the right of a column. Closed columns have no width, so they share this
    // x with the open column before them, and one divider stands for several columns.
    const auto edgeOf = [header](int column) {
        return header->sectionViewportPosition(column) + header->sectionSize(column);
    };
    // Sends a press, two moves and a release, so the header sees the pointer travel while the
    // button is held, and the width is settled at the last position.
    const auto drag = [&](int from, int to) {
        QTest::mousePress(viewport, Qt::LeftButton, Qt::NoModifier, QPoint(from, y));
        QTest::mouseMove(viewport, QPoint((from + to) / 2, y));
        QTest::mouseMove(viewport, QPoint(to, y));
        QTest::mouseRelease(viewport, Qt::LeftButton, Qt::NoModifier, QPoint(to, y));
    };

    // Inside "Length": the usual resize.
    const int length = header->sectionSize(fcLength + 1);
    int edge = edgeOf(fcLength + 1);
    // Two pixels inside the edge takes hold of Length itself. The pointer travels from -2 to +28,
    // so the column grows by 30.
    drag(edge - 2, edge + 28);
    EXPECT_EQ(header->sectionSize(fcLength + 1), length + 30);
    EXPECT_EQ(header->sectionSize(fcModified + 1), 0);

    // Just past it: "Modified" opens, and only it.
    edge = edgeOf(fcLength + 1);
    // Length has just grown by 30, so the edge had to be read again. The cursor is checked before
    // any button goes down, as it is what tells the user that a column can be pulled open here.
    QTest::mouseMove(viewport, QPoint(edge + 1, y));
    EXPECT_EQ(viewport->cursor().shape(), Qt::SplitHCursor);
    drag(edge + 1, edge + 101);
    // 101 and not 100: the new width is the pointer's distance from the divider, not the distance
    // travelled from the press at edge + 1.
    EXPECT_EQ(header->sectionSize(fcModified + 1), 101);
    for (int column = fcModifiedTS + 1; column <= fcOriginalName + 1; ++column)
        EXPECT_EQ(header->sectionSize(column), 0) << column;
    EXPECT_EQ(header->sectionSize(fcLength + 1), length + 30);

    // The next divider opens the next column; a double-click there fits the
    // column to its texts.
    edge = edgeOf(fcModified + 1);
    drag(edge + 1, edge + 61);
    EXPECT_EQ(header->sectionSize(fcModifiedTS + 1), 61);
    edge = edgeOf(fcModifiedTS + 1);
    // One pixel right of this edge belongs to the closed Directory column, so the double-click
    // opens that one and not ModifiedTS. The long folder name makes the fitted width exceed 60.
    QTest::mouseDClick(viewport, Qt::LeftButton, Qt::NoModifier, QPoint(edge + 1, y));
    EXPECT_GT(header->sectionSize(fcDirectory + 1), 60);
    EXPECT_EQ(header->sectionSize(fcOriginalName + 1), 0);

    // The opened "Modified" sorts by the packed date, oldest first.
    const QPoint modified(header->sectionViewportPosition(fcModified + 1) + 50, y);
    // The click lies 50 pixels into a column 101 wide, clear of the dividers on both sides, so it
    // sorts and does not resize.
    QTest::mouseClick(viewport, Qt::LeftButton, Qt::NoModifier, modified);
    EXPECT_EQ(MainForm->SortColumn, fcModified + 1);
    EXPECT_EQ(Captions(), QStringList({"old.mp3", "new.mp3"}));
    QTest::mouseClick(viewport, Qt::LeftButton, Qt::NoModifier, modified);
    EXPECT_EQ(Captions(), QStringList({"new.mp3", "old.mp3"}));
}

TEST_F(ListTest, SortingKeepsTheCurrentRowAndTheSelection)
{
    AddThree();
    Select({0});
    // Row 1 joins the selection without a click, so a.mp3 stays current and the selection is a and
    // b. After the descending sort these are rows 2 and 1.
    MainForm->FileList->SetSelected(1, true);
    Sort(0);
    Sort(0);  // descending: c, b, a
    // Stops the test if the order is wrong, because the row numbers below mean nothing without it.
    ASSERT_EQ(Captions(), QStringList({"c.mp3", "b.mp3", "a.mp3"}));
    EXPECT_EQ(MainForm->CurrentItem, 2);
    EXPECT_TRUE(MainForm->FileList->IsSelected(2));
    EXPECT_TRUE(MainForm->FileList->IsSelected(1));
    EXPECT_FALSE(MainForm->FileList->IsSelected(0));

    // The one-row save goes to the file the panels show.
    MainForm->TitleV2->setText(QStringLiteral("Saved"));
    ASSERT_TRUE(MainForm->SaveItemV2(MainForm->CurrentItem));
    // Reading a.mp3 itself shows where the save went. Had CurrentItem stayed at 0 through the
    // sort, the text would have landed in c.mp3.
    EXPECT_NE(FindBytes(ReadFile(dir.File("a.mp3")), B("Saved")), std::string::npos);
}

TEST_F(ListTest, RefreshDropsVanishedRowsAndRereadsTheRest)
{
    for (const char* name : {"a.mp3", "b.mp3", "c.mp3", "d.mp3", "e.mp3"})
        AddFile(name, MpegFrames(1));
    Select({4});
    // Two neighbouring files vanish, which catches a loop that steps over the row moving up into a
    // removed one's place: after dropping b it would miss c.
    std::remove(dir.File("b.mp3").c_str());
    std::remove(dir.File("c.mp3").c_str());
    WriteFile(dir.File("d.mp3"), MpegFrames(1) + V1Block("Now Tagged"));

    MainForm->RefreshTagsMIClick(MainForm->RefreshTagsMI);
    EXPECT_EQ(Captions(), QStringList({"a.mp3", "d.mp3", "e.mp3"}));
    EXPECT_EQ(MainForm->FileList->SubItem(1, fcTitle), QStringLiteral("Now Tagged"));
    EXPECT_EQ(MainForm->FileList->ImageIndex(1), tgV1Only);
    // The progress counts the five rows present at the start, including the two that were removed.
    EXPECT_EQ(LoadingForm->ProgressBar->Progress(), 5);
    EXPECT_EQ(LoadingForm->ProgressBar->MaxValue(), 5);
    EXPECT_FALSE(LoadingForm->isVisible());
    EXPECT_TRUE(MainForm->FileList->isVisible());
    // The current row moved up with the removals before it.
    EXPECT_EQ(MainForm->CurrentItem, 2);
    EXPECT_TRUE(MainForm->FileList->IsSelected(2));
    EXPECT_TRUE(boxes.isEmpty());

    // Its own file gone, the panels go with it.
    std::remove(dir.File("e.mp3").c_str());
    MainForm->RefreshTagsMIClick(MainForm->RefreshTagsMI);
    EXPECT_EQ(Captions(), QStringList({"a.mp3", "d.mp3"}));
    EXPECT_EQ(MainForm->CurrentItem, -1);
    EXPECT_FALSE(MainForm->SaveBtn->isEnabled());
    EXPECT_EQ(MainForm->FileLoaded->text(), QStringLiteral("No File Loaded!"));

    std::remove(dir.File("a.mp3").c_str());
    std::remove(dir.File("d.mp3").c_str());
    MainForm->RefreshTagsMIClick(MainForm->RefreshTagsMI);
    EXPECT_EQ(MainForm->FileList->Count(), 0);
    // The bar must also reach its end when each remaining row is dropped.
    EXPECT_EQ(LoadingForm->ProgressBar->Progress(), LoadingForm->ProgressBar->MaxValue());
}

TEST_F(ListTest, ClearAsksAndEmptiesTheListButNotTheFolder)
{
    // With no rows there is nothing to confirm, so neither a question nor a beep is expected.
    MainForm->ClearMP3MIClick(MainForm->ClearMP3MI);
    EXPECT_TRUE(boxes.isEmpty());
    EXPECT_EQ(beeps, 0);

    AddThree();
    Select({1});
    MainForm->ClearMP3MIClick(MainForm->ClearMP3MI);  // answered No
    const QString question =
        QStringLiteral("ACTION:\nClear current list of MP3s?\n\nThe actual files will NOT be deleted.");
    EXPECT_EQ(boxes, QStringList({question}));
    EXPECT_EQ(beeps, 1);
    // A refused question must leave the rows and the current row exactly as they were.
    EXPECT_EQ(MainForm->FileList->Count(), 3);
    EXPECT_EQ(MainForm->CurrentItem, 1);

    AnswerYes();
    // The button is used this time and the menu item before, so both ways in are covered, one for
    // each answer.
    MainForm->ClearMP3BtnClick(MainForm->ClearMP3Btn);
    EXPECT_EQ(MainForm->FileList->Count(), 0);
    EXPECT_EQ(MainForm->CurrentItem, -1);
    EXPECT_EQ(MainForm->TitleV2->text(), QString());
    EXPECT_EQ(MainForm->FileLoaded->text(), QStringLiteral("No File Loaded!"));
    // Clearing the list leaves the genre box on its item 0, whereas ClearPanels alone leaves it at
    // -1.
    EXPECT_EQ(MainForm->Genre->currentIndex(), 0);
    EXPECT_FALSE(MainForm->SaveBtn->isEnabled());
    EXPECT_FALSE(MainForm->DeleteBtn->isEnabled());
    EXPECT_FALSE(MainForm->RenameBtn->isEnabled());
    for (const char* name : {"a.mp3", "b.mp3", "c.mp3"})
        EXPECT_TRUE(PathExists(dir.File(name)));
}

}  // namespace
