// The commands of the file list's context menu that work on the selected
// files without the panels: the export of one tag version to side files and
// the two conversions between the versions.
#include "Main.h"

#include "Bffolder.h"
#include "Dialogs.h"
#include "FileIO.h"
#include "PathText.h"
#include "SysUtils.h"
#include "TextRoutines.h"

#include "ID3_Tag.h"

#include <QFile>

#include <memory>

namespace {

// The engine's texts come as new[] arrays; this takes them over.
std::unique_ptr<char[]> Owned(char* text)
{
    return std::unique_ptr<char[]>(text);
}

// Both paths name one and the same file (links included).
bool SameFile(const QString& a, const QString& b)
{
    return crt::SameFile(PathBytes(a).constData(), PathBytes(b).constData());
}

}  // namespace

// ---------------------------------------------------------------- side files

void TMainForm::WriteID3Click(QObject* Sender)
{
    if (FileList->Count() == 0 || SelectedRowCount() == 0)
        return;
    const int version = Sender ? Sender->property("tag").toInt() : 0;
    if (version != 1 && version != 2)
        return;
    FolderBrowser->SetTitle(QStringLiteral("Choose a destination directory"));
    if (!FolderBrowser->Execute() || !DirectoryExists(FolderBrowser->SelectedDir()))
        return;
    QString folder = FolderBrowser->SelectedDir();
    if (!folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');

    SaveCursor();
    Screen->SetCursor(crHourGlass);
    for (int i = 0; i < FileList->Count(); ++i) {
        if (!FileList->IsSelected(i))
            continue;
        const QString path = GetItemDirectory(i) + FileList->Caption(i);
        ResetTagFile(path);
        QString name;
        if (version == 1) {
            TagFile->ReadV1();
            if (!TagFile->HasV1())
                continue;
            name = StripExtension(FileList->Caption(i)) + QStringLiteral(".id1");
        } else {
            TagFile->ReadV2();
            if (!TagFile->HasV2())
                continue;
            name = StripExtension(FileList->Caption(i)) + QStringLiteral(".id2");
        }
        const QString target = folder + name;
        // A listed side file exported into its own folder would be its own
        // target: creating the target empties it before the tag is written.
        bool ok = !SameFile(target, path);
        if (ok)
            ok = version == 1 ? TagFile->ExportV1(PathBytes(target).constData())
                              : TagFile->ExportV2(PathBytes(target).constData());
        if (!ok)
            ShowMessage(QStringLiteral("Error saving file:\n") + target);
    }
    TagFile->CloseFile();
    RestoreCursor();
    EndBatchBeep();
}

// ---------------------------------------------------------------- conversions

// The frame both conversions share: ask, then for every selected row whose
// file has the source version and lacks the target one, let `convert` fill
// the target from the source and write it; a file that cannot be written is
// named by its file name.
void TMainForm::ConvertSelectedTags(const QString& Question, bool FromV2, const std::function<bool(ID3_Tag&)>& Convert)
{
    if (FileList->Count() == 0)
        return;
    const int selected = SelectedRowCount();
    if (selected == 0)
        return;
    if (!ConfirmAction(Question))
        return;
    SaveCursor();
    Screen->SetCursor(crHourGlass);
    if (selected > 1)
        BeginFileBatch();
    for (int i = 0; i < FileList->Count(); ++i) {
        if (!FileList->IsSelected(i))
            continue;
        ResetTagFile(GetItemDirectory(i) + FileList->Caption(i));
        const bool hasSource = FromV2 ? TagFile->HasV2() : TagFile->HasV1();
        const bool hasTarget = FromV2 ? TagFile->HasV1() : TagFile->HasV2();
        if (!hasSource || hasTarget)
            continue;
        if (Convert(*TagFile)) {
            UpdateListItem(i);
        } else {
            MessageBoxA(nullptr, SaveErrorText(GetItemDirectory(i) + FileList->Caption(i), FileList->Caption(i)),
                        QString(), MB_OK);
            FileList->viewport()->update();
        }
    }
    EndFileBatch();
    FileList->viewport()->update();
    if (IsRow(CurrentItem))
        LoadCurrentItem();
    TagFile->CloseFile();
    RestoreCursor();
    if (selected > 1)
        EndBatchBeep();
}

void TMainForm::CreateID3v1Click(QObject* /*Sender*/)
{
    ConvertSelectedTags(QStringLiteral("Generate ID3v1 tags from ID3v2 tags?\n"
                                       "  * MP3s WITH ID3v1 tags or WITHOUT ID3v2 tags are ignored\n"),
                        true, [this](ID3_Tag& tag) {
                            tag.ReadV2();
                            using Field = ID3_Tag::PanelField;
                            // Characters are cut after narrowing, one byte each, so a character
                            // of two UTF-16 units is never split into two question marks.
                            const auto v1 = [&tag](Field field, int width) {
                                return ToLatin1Bytes(V2FullText(tag, field)).left(width);
                            };
                            tag.SetV1Title(v1(Field::Title, ID3_Tag::V1TextWidth).constData());
                            tag.SetV1Artist(v1(Field::Artist, ID3_Tag::V1TextWidth).constData());
                            tag.SetV1Album(v1(Field::Album, ID3_Tag::V1TextWidth).constData());
                            tag.SetV1Year(v1(Field::Year, ID3_Tag::V1YearWidth).constData());

                            // The block's track byte holds 1 to 255; any other number, or none,
                            // leaves the block without a track rather than with a wrapped one.
                            const long track = LeadingDecimal(V2FullText(tag, Field::Track).left(3));
                            if (track >= 1 && track <= 255)
                                tag.SetV1Track(static_cast<std::uint8_t>(track));

                            QString genreText = V2FullText(tag, Field::Genre).left(30);
                            const int genre = ParseGenreReference(genreText, static_cast<int>(genreText.size()));
                            if (genre >= 0 && genre < GenreCount)
                                tag.SetV1Genre(static_cast<std::uint8_t>(genre));
                            else
                                tag.SetV1Genre(ID3_Tag::GenreIndex(ToLatin1Bytes(genreText).constData()));

                            QString comment = V2FullText(tag, Field::Comment).left(100);
                            ReplaceAll(comment, QStringLiteral("\r\n"), QStringLiteral(" "));
                            ReplaceAll(comment, QStringLiteral("\n"), QStringLiteral(" "));
                            tag.SetV1Comment(ToLatin1Bytes(comment).left(ID3_Tag::V1TextWidth).constData());

                            return tag.WriteV1();
                        });
}

void TMainForm::CreateID3v2Click(QObject* /*Sender*/)
{
    ConvertSelectedTags(QStringLiteral("Generate ID3v2 tags from ID3v1 tags?\n"
                                       "  * MP3s WITHOUT ID3v1 tags or WITH ID3v2 tags are ignored\n"),
                        false, [](ID3_Tag& tag) {
                            tag.ReadV1();
                            tag.TrimV1Fields();
                            // The block's bytes are ISO-8859-1 as new ID3v2 text is: they pass as they are.
                            tag.SetV2Title(Owned(tag.GetV1Title()).get());
                            tag.SetV2Artist(Owned(tag.GetV1Artist()).get());
                            tag.SetV2Album(Owned(tag.GetV1Album()).get());
                            tag.SetV2Year(Owned(tag.GetV1Year()).get());
                            if (tag.HasV1Track())
                                tag.SetV2TrackNumber(tag.GetV1Track());
                            tag.SetV2Genre(Owned(tag.GetV1GenreName()).get());
                            tag.SetV2Comment(Owned(tag.GetV1Comment()).get());

                            return tag.WriteV2();
                        });
}
