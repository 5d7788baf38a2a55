// Shared fixture of the main window's tests: the seven windows made as the
// program makes them, every box answered and recorded, and small MP3 files
// built byte by byte (MPEG frames, an ID3v1 block, ID3v2 tags).
#ifndef QUILLIN_MAINTESTSUPPORT_H
#define QUILLIN_MAINTESTSUPPORT_H

#include "Main.h"

#include "Dialogs.h"
#include "Filters.h"
#include "Loading.h"
#include "Options.h"
#include "Shell.h"
#include "TestFiles.h"

#include <QFile>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace maintest {

// One MPEG-1 Layer III frame, 128 kbit/s, 44.1 kHz, no padding: 417 bytes.
inline Bytes MpegFrame()
{
    Bytes frame(417, 0);
    frame[0] = 0xFF;
    frame[1] = 0xFB;
    frame[2] = 0x90;
    return frame;
}

inline Bytes MpegFrames(int count)
{
    Bytes out;
    for (int i = 0; i < count; ++i) {
        const Bytes frame = MpegFrame();
        out.insert(out.end(), frame.begin(), frame.end());
    }
    return out;
}

inline Bytes Field(const std::string& text, size_t width)
{
    Bytes out = B(text.substr(0, width));
    out.resize(width, 0);
    return out;
}

// An ID3v1 block; a track of 0 gives an ID3v1.0 block with a 30-byte comment.
inline Bytes V1Block(const std::string& title, const std::string& artist = "", const std::string& album = "",
                     const std::string& year = "", const std::string& comment = "", int track = 0, int genre = 255)
{
    Bytes out = B("TAG") + Field(title, 30) + Field(artist, 30) + Field(album, 30) + Field(year, 4);
    if (track > 0)
        out = out + Field(comment, 28) + B({0, track});
    else
        out = out + Field(comment, 30);
    return out + B({genre});
}

inline Bytes BigEndian(size_t value)
{
    return B({int(value >> 24 & 0xFF), int(value >> 16 & 0xFF), int(value >> 8 & 0xFF), int(value & 0xFF)});
}

inline Bytes Syncsafe(size_t value)
{
    return B({int(value >> 21 & 0x7F), int(value >> 14 & 0x7F), int(value >> 7 & 0x7F), int(value & 0x7F)});
}

// A frame of a version-3 tag (big-endian size), or of a version-4 tag.
inline Bytes V2Frame(const std::string& id, const Bytes& body, int version = 3, Bytes flags = B({0, 0}))
{
    return B(id) + (version == 4 ? Syncsafe(body.size()) : BigEndian(body.size())) + flags + body;
}

// The body of an 8-bit text frame.
inline Bytes TextBody(const std::string& text)
{
    return B({0}) + B(text);
}

// The body of a UTF-16 text frame with a little-endian byte-order mark.
inline Bytes Utf16Body(const std::u16string& text)
{
    Bytes out = B({1, 0xFF, 0xFE});
    for (char16_t c : text)
        out = out + B({int(c & 0xFF), int(c >> 8)});
    return out;
}

inline Bytes V2Tag(const Bytes& frames, int version = 3, size_t padding = 0)
{
    // Built in one buffer of its final size: GCC's bounds check takes the
    // six-byte head joined by operator+ for an overflow.
    Bytes out(10 + frames.size() + padding, 0);
    const Bytes size = Syncsafe(frames.size() + padding);
    const unsigned char head[6] = {'I', 'D', '3', static_cast<unsigned char>(version), 0, 0};
    std::copy(head, head + 6, out.begin());
    std::copy(size.begin(), size.end(), out.begin() + 6);
    std::copy(frames.begin(), frames.end(), out.begin() + 10);
    return out;
}

// Where a frame's header starts in a file's bytes, or npos.
inline size_t FindBytes(const Bytes& haystack, const Bytes& needle)
{
    if (needle.empty() || haystack.size() < needle.size())
        return std::string::npos;
    for (size_t i = 0; i + needle.size() <= haystack.size(); ++i) {
        if (std::equal(needle.begin(), needle.end(), haystack.begin() + static_cast<std::ptrdiff_t>(i)))
            return i;
    }
    return std::string::npos;
}

// The options a rename test starts from: the scheme "$ARTIST-$TITLE", no
// import, no save, question, padding, automatic advance or filters.
inline void UsePlainRenameOptions()
{
    MainForm->RenScheme->setEditText(QStringLiteral("$ARTIST-$TITLE"));
    MainForm->UseImport->setChecked(false);
    MainForm->SaveOnRen->setChecked(false);
    MainForm->ConfirmOnRename->setChecked(false);
    MainForm->IgnoreID3->setChecked(false);
    MainForm->PadTrack->setChecked(false);
    OptionsForm->AutoAdvanceRename->setChecked(false);
    FiltersForm->RenFilters->setChecked(false);
}

class MainWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        savedConfig_ = qgetenv("XDG_CONFIG_HOME");
        qputenv("XDG_CONFIG_HOME", QByteArray::fromStdString(config_.Path()));
        SetApplicationTitle(QStringLiteral("Quillin' MP3"));
        previousHandler_ = SetDialogHandler([this](const DialogRequest& request) {
            boxes << request.text;
            return answer ? answer(request) : request.dismissed;
        });
        previousBeep_ = SetBeepHandler([this] { ++beeps; });
        previousOpener_ = SetUrlOpener([this](const QUrl& url) {
            opened << url;
            return true;
        });
        CreateApplicationForms();
        MainForm->Show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(MainForm));
    }

    void TearDown() override
    {
        DestroyApplicationForms();
        SetDialogHandler(previousHandler_);
        SetBeepHandler(previousBeep_);
        SetUrlOpener(previousOpener_);
        qputenv("XDG_CONFIG_HOME", savedConfig_);
    }

    // Writes a file into the scratch folder and adds it to the list as the
    // loading window does; returns its row.
    int AddFile(const std::string& name, const Bytes& bytes)
    {
        WriteFile(dir.File(name), bytes);
        return AddExisting(name);
    }

    int AddExisting(const std::string& name)
    {
        LoadingForm->AddFile(Folder(), QString::fromStdString(name));
        return MainForm->FileList->Count() - 1;
    }

    QString Folder() const { return QFile::decodeName(QByteArray::fromStdString(dir.Path())) + QLatin1Char('/'); }
    QString PathOf(const std::string& name) const { return Folder() + QString::fromStdString(name); }

    // Selects exactly these rows, the first one focused, and clicks the list.
    void Select(std::initializer_list<int> rows)
    {
        TListView* list = MainForm->FileList;
        list->clearSelection();
        for (int row : rows)
            list->SetSelected(row, true);
        if (rows.size() > 0)
            list->SetFocused(*rows.begin());
        MainForm->FileListClick(list);
    }

    // Answers Yes to the next questions.
    void AnswerYes()
    {
        answer = [](const DialogRequest& request) {
            for (int i = 0; i < request.buttons.size(); ++i) {
                if (request.buttons[i] == QStringLiteral("&Yes"))
                    return request.results[i];
            }
            return request.dismissed;
        };
    }

    ScratchDir dir;
    QStringList boxes;
    QList<QUrl> opened;
    int beeps = 0;
    std::function<int(const DialogRequest&)> answer;

private:
    ScratchDir config_;
    QByteArray savedConfig_;
    DialogHandler previousHandler_;
    std::function<void()> previousBeep_;
    UrlOpener previousOpener_;
};

}  // namespace maintest

#endif
