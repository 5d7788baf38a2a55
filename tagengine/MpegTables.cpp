// The MPEG audio tables: sample rates, bit rates and the names the file
// information window shows. One definition, shared by the engine and the
// windows.
#include "ID3_Tag.h"

// Row = VersionId (0 MPEG-2.5, 1 reserved, 2 MPEG-2, 3 MPEG-1), column =
// SampleRateIndex; index 3 is reserved and gives 0.
const int32_t SampleRateTable[4][4] = {
    {11025, 12000, 8000, 0},
    {0, 0, 0, 0},
    {22050, 24000, 16000, 0},
    {44100, 48000, 32000, 0},
};

// Row = BitrateIndex, column = VersionId * 3 + Layer (Layer 1 = III, 2 = II,
// 3 = I). Columns 0, 4, 5 and 6 stand for reserved versions or layers.
// MPEG-1 has a row per layer; MPEG-2 and MPEG-2.5 (the lower sampling
// frequencies) share one row for Layer I and one for Layers II and III.
const int32_t BitrateTable[16][13] = {
    //  -   2.5 III 2.5 II 2.5 I  -  -  -  2 III 2 II 2 I  1 III 1 II 1 I
    {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
    {0, 8, 8, 32, 0, 0, 0, 8, 8, 32, 32, 32, 32},
    {0, 16, 16, 48, 0, 0, 0, 16, 16, 48, 40, 48, 64},
    {0, 24, 24, 56, 0, 0, 0, 24, 24, 56, 48, 56, 96},
    {0, 32, 32, 64, 0, 0, 0, 32, 32, 64, 56, 64, 128},
    {0, 40, 40, 80, 0, 0, 0, 40, 40, 80, 64, 80, 160},
    {0, 48, 48, 96, 0, 0, 0, 48, 48, 96, 80, 96, 192},
    {0, 56, 56, 112, 0, 0, 0, 56, 56, 112, 96, 112, 224},
    {0, 64, 64, 128, 0, 0, 0, 64, 64, 128, 112, 128, 256},
    {0, 80, 80, 144, 0, 0, 0, 80, 80, 144, 128, 160, 288},
    {0, 96, 96, 160, 0, 0, 0, 96, 96, 160, 160, 192, 320},
    {0, 112, 112, 176, 0, 0, 0, 112, 112, 176, 192, 224, 352},
    {0, 128, 128, 192, 0, 0, 0, 128, 128, 192, 224, 256, 384},
    {0, 144, 144, 224, 0, 0, 0, 144, 144, 224, 256, 320, 416},
    {0, 160, 160, 256, 0, 0, 0, 160, 160, 256, 320, 384, 448},
    {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
};

const char MpegVersionNames[4][10] = {"MPEG-2.5", "Undefined", "MPEG-2", "MPEG-1"};
const char MpegLayerNames[4][10] = {"", "Layer III", "Layer II", "Layer I"};
const char ChannelModeNames[4][15] = {"Stereo", "Joint Stereo", "Dual Channel", "Mono"};
const char EmphasisNames[4][15] = {"None", "50/15 ms", "Undefined", "CCITT j.17"};
