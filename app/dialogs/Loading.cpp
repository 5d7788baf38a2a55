#include "Loading.h"

#include "FindFile.h"
#include "Main.h"
#include "PathText.h"
#include "SysUtils.h"
#include "TextRoutines.h"

#include "ID3_Tag.h"

#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QScreen>

#include <cstdlib>
#include <memory>

TLoadingForm* LoadingForm = nullptr;

const QString TLoadingForm::ScanMask = QStringLiteral("*.MP?");
const QStringList TLoadingForm::DroppedEndings = {QStringLiteral("mp2"), QStringLiteral("mp3"), QStringLiteral("id1"),
                                                  QStringLiteral("id2"), QStringLiteral("tag")};

void InitAppResources();

namespace {

constexpr int ScanRange = 300;

// The listed-row index compares folder text exactly, so "/music" and "/music/" must come out
// alike. A folder that already ends in the separator is returned unchanged, which lets callers
// apply this repeatedly.
QString WithSeparator(QString folder)
{
    if (!folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    return folder;
}

}  // namespace

TLoadingForm::TLoadingForm(QWidget* Owner) : TForm(Owner)
{
    InitAppResources();
    setupUi(this);
    // A dialog border: no resizing.
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    setFixedSize(203, 110);
    QFont labelFont = Label1->font();
    labelFont.setPixelSize(19);
    Label1->setFont(labelFont);
    Label1->setAttribute(Qt::WA_TranslucentBackground);
    ProgressBar->SetForeColor(Qt::blue);
    CancelBtn->setVisible(false);
    connect(CancelBtn, &QPushButton::clicked, this, [this] { CancelBtnClick(CancelBtn); });
    OnShow = [this] {
        if (const QScreen* screen = QGuiApplication::primaryScreen())
            move(screen->availableGeometry().center() - rect().center());
        FormShow(this);
    };
}

// AddDroppedFiles gets here through Show, but AddFileList and ScanDirectory do not show the window
// themselves. Their caller has to, or a cancel left from an earlier run stops them at once.
void TLoadingForm::FormShow(QObject* /*Sender*/)
{
    CancelRequested = false;
}

void TLoadingForm::CancelBtnClick(QObject* /*Sender*/)
{
    CancelRequested = true;
}

void TLoadingForm::ResetProgress(int Maximum, bool ShowText)
{
    ProgressBar->SetProgress(0);
    ProgressBar->SetMaxValue(Maximum);
    ProgressBar->SetShowText(ShowText);
}

void TLoadingForm::AddDroppedFiles(TWMDropFiles& Message)
{
    const int count = static_cast<int>(DragQueryFileA(Message.Drop, DRAG_QUERY_COUNT));
    ResetProgress(count, false);
    Show();
    Update();
    // Only now: showing the window may have let queued work touch the list.
    const AddingRun run(*this);
    for (int i = 0; i < count && !CancelRequested; ++i) {
        QString path;
        DragQueryFileA(Message.Drop, static_cast<unsigned>(i), &path);
        if (CancelRequested)
            break;
        // A path whose attributes cannot be read counts as a folder: the
        // scan then simply finds nothing there.
        const int attr = FileGetAttr(path);
        if (attr == -1 || (attr & faDirectory)) {
            // The scan sets its own maximum and wraps the progress, so the drop's figures are put
            // back afterwards. With 5 paths, the third a folder, 5 and 2 are restored and the step
            // below makes it 3.
            const int maximum = ProgressBar->MaxValue();
            const int progress = ProgressBar->Progress();
            ScanDirectory(path, ScanMask);
            ProgressBar->SetMaxValue(maximum);
            ProgressBar->SetProgress(progress);
        } else {
            const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
            // The slash stays with the folder: "/music/a.mp3" has its last slash at 6 and splits
            // into "/music/" and "a.mp3".
            const QString folder = path.left(slash + 1);
            const QString name = path.mid(slash + 1);
            // Only the last three characters count; no dot is needed before them.
            if (DroppedEndings.contains(AnsiLowerCase(path.right(3))))
                AddFile(folder, name);
        }
        ProgressBar->SetProgress(ProgressBar->Progress() + 1);
    }
    // A cancel only leaves the loop, so the drop is released in that case too. Clearing the handle
    // keeps the message from offering a released drop.
    DragFinish(Message.Drop);
    Message.Drop = nullptr;
    Close();
}

void TLoadingForm::AddFileList(const QStringList& Folders, const QStringList& Names)
{
    ResetProgress(static_cast<int>(Names.size()), true);
    const AddingRun run(*this);
    // The two lists go in step; should one ever be shorter, the names
    // without a folder are left out rather than guessed.
    const qsizetype n = qMin(Folders.size(), Names.size());
    for (qsizetype i = 0; i < n && !CancelRequested; ++i) {
        ProgressBar->SetProgress(ProgressBar->Progress() + 1);
        AddFile(Folders[i], Names[i]);
    }
}

void TLoadingForm::ScanDirectory(QString Folder, QString Mask)
{
    ProgressBar->SetMaxValue(ScanRange);
    Folder = WithSeparator(Folder);
    const AddingRun run(*this);

    // A folder reached again through a link inside itself would be scanned
    // without end; each real folder is entered once per chain.
    const QString real = RealPath(Folder);
    if (real.isEmpty() || scanChain_.contains(real))
        return;
    scanChain_.append(real);

    // One listing gives both the files and the sub-folders; the files' times
    // come from the open that reads each one, so a plain file costs no look
    // of its own.
    const TFolderListing listing = ListFolder(Folder, Mask);
    for (const QString& name : listing.Files) {
        if (CancelRequested)
            break;
        ProgressBar->SetProgress((ProgressBar->Progress() + 1) % ProgressBar->MaxValue());
        AddFile(Folder, name);
    }
    for (const QString& name : listing.Folders) {
        if (CancelRequested)
            break;
        ScanDirectory(Folder + name + QLatin1Char('/'), Mask);
    }
    scanChain_.removeLast();
}

TLoadingForm::AddingRun::AddingRun(TLoadingForm& form) : form_(form)
{
    // Only the step from 0 to 1 builds the index. A lone AddFile therefore costs a pass over all
    // rows, while a loop that holds a run pays for one pass however many files it adds.
    if (form_.runDepth_++ > 0)
        return;
    TListView* list = MainForm->FileList;
    const int rows = list->Count();
    form_.listed_.clear();
    form_.listed_.reserve(rows);
    for (int row = 0; row < rows; ++row)
        form_.listed_.insert({MainForm->GetItemDirectory(row), list->Caption(row)});
}

TLoadingForm::AddingRun::~AddingRun()
{
    // Rows may change between runs, so the index is not kept; the next outermost run reads the
    // list afresh.
    if (--form_.runDepth_ == 0)
        form_.listed_ = {};
}

void TLoadingForm::AddFile(QString Folder, QString Name)
{
    Folder = WithSeparator(Folder);
    const AddingRun run(*this);
    // One look at the set both tests and notes the file: a file already
    // listed leaves the set as it was.
    const qsizetype listed = listed_.size();
    listed_.insert({Folder, Name});
    if (listed_.size() == listed)
        return;
    TFileRow row;
    FillListItem(row, Folder, Name);
    MainForm->FileList->AddRow(std::move(row));
}

bool TLoadingForm::IsInFileList(const QString& Folder, const QString& Name)
{
    const AddingRun run(*this);
    return listed_.contains({Folder, Name});
}

void TLoadingForm::FillListItem(TFileRow& Row, const QString& Folder, const QString& Name)
{
    Row.Name = Name;
    Row.Folder = Folder;
    Row.OriginalName = Name;
    // One tag object serves every row, reset for each: a new one per file
    // would cost a few allocations and the clearing of its frame slots.
    static ID3_Tag tag;
    tag.Reset();
    tag.SetFileName(PathBytes(Folder + Name).constData());
    tag.ReadTags();
    tag.FindFirstAudioFrame();
    // The open that read the file has measured its time; a file it could not
    // open (no permission to read, say) is asked on its own.
    const int age = tag.GetFileModified() >= 0 ? FileAgeAt(tag.GetFileModified()) : FileAge(Folder + Name);
    MainForm->FillRowFromTag(Row, tag, age);
    tag.CloseFile();
}
