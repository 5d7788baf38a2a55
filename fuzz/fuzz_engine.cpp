// Feeds one input file to every reader and getter of the tag engine, the way
// the file list, the editor panels, the file information window and the
// side-file export use them, so that the sanitizers see every byte the
// engine touches.
//
// The input is written to a file in a private folder under $TMPDIR; the side
// files of the exports go there too. Each run removes its files, and the
// folder goes when the fuzzer exits.
#include "FuzzFiles.h"
#include "ID3_Tag.h"

#include <fcntl.h>
#include <unistd.h>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

std::string Folder;
std::string InputPath;
std::string SideV1Path;
std::string SideV2Path;

// Every text the engine hands out must be a terminated array the caller
// owns: strlen walks it to its end, delete[] gives it back.
size_t Take(char* text)
{
    if (!text)
        std::abort();
    const size_t n = std::strlen(text);
    delete[] text;
    return n;
}

void ReadV2Texts(ID3_Tag& tag)
{
    Take(tag.GetV2Title());
    Take(tag.GetV2Artist());
    Take(tag.GetV2Album());
    Take(tag.GetV2Comment());
    Take(tag.GetV2Track());
    Take(tag.GetV2Year());
    Take(tag.GetV2Genre());
    Take(tag.GetV2Composer());
    Take(tag.GetV2OrgArtist());
    Take(tag.GetV2Copyright());
    Take(tag.GetV2EncodedBy());
    Take(tag.GetV2Url());
}

void ReadV1Texts(ID3_Tag& tag)
{
    Take(tag.GetV1Title());
    Take(tag.GetV1Artist());
    Take(tag.GetV1Album());
    Take(tag.GetV1Comment());
    Take(tag.GetV1Year());
    Take(tag.GetV1GenreName());
    (void)tag.GetV1Track();
}

// The audio queries as the file list and the file information window ask
// them, including the window's direct look at the decoded fields.
void ReadAudio(ID3_Tag& tag)
{
    tag.FindFirstAudioFrame();
    if (tag.GetSyncOffset() >= 0) {
        const MpegHeaderInfo& h = *tag.MpegHeader;
        volatile size_t names = std::strlen(ChannelModeNames[h.ChannelMode]) +
                                std::strlen(EmphasisNames[h.EmphasisCode]);
        (void)names;
        (void)(h.ProtectionBit + h.CopyrightBit + h.OriginalBit);
    }
    Take(tag.GetMpegType());
    (void)tag.GetBitrate();
    (void)tag.GetSampleRate();
    (void)tag.GetAudioFrameSize();
    (void)tag.GetAudioFrameCount();
    (void)tag.GetMinutes();
    (void)tag.GetSeconds();
    Take(tag.GetLengthText());
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    Folder = MakeFuzzFolder("fuzz_engine");
    InputPath = Folder + "/input.mp3";
    SideV1Path = Folder + "/input.id1";
    SideV2Path = Folder + "/input.id2";
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (!WriteWholeFile(InputPath, data, size))
        std::abort();  // the scratch folder is gone: nothing would be tested
    {
        ID3_Tag tag;
        tag.Reset();
        tag.SetFileName(InputPath.c_str());
        tag.ReadTags();
        (void)tag.GetV2Version();
        (void)tag.GetV2TagSize();
        ReadV2Texts(tag);
        ReadV1Texts(tag);
        ReadAudio(tag);
        (void)tag.HasV1();
        (void)tag.HasV2();
        tag.ExportV1(SideV1Path.c_str());
        tag.ExportV2(SideV2Path.c_str());

        // The main window reuses one object for file after file: reading
        // again must release what the first read left.
        tag.Reset();
        tag.ReadV2();
        ReadV2Texts(tag);
        tag.CloseFile();
    }
    ::unlink(SideV1Path.c_str());
    ::unlink(SideV2Path.c_str());
    ::unlink(InputPath.c_str());
    return 0;
}
