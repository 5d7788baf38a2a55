// The ID3v1 genre list: the 80 genres of the original list and the
// extensions that players added, numbered as they are stored in the block.
#include "ID3_Tag.h"

// The row position is the stored genre number, so "Blues" is 0, "Rock" is 17 and "Synthpop" is
// 147. Inserting, removing or sorting rows would give files already tagged a different genre; a
// new name belongs at the end, with GenreCount raised to match. A row holds at most 19 characters
// plus the NUL, and a longer literal does not compile; the longest names here have 16. Too many
// rows also fail to compile, but too few compile quietly and leave empty names at the end.
const char GenreTable[GenreCount][20] = {
    "Blues", "Classic Rock", "Country", "Dance", "Disco", "Funk", "Grunge", "Hip-Hop",
    "Jazz", "Metal", "New Age", "Oldies", "Other", "Pop", "R&B", "Rap", "Reggae", "Rock",
    "Techno", "Industrial", "Alternative", "Ska", "Death Metal", "Pranks", "Soundtrack",
    "Euro-Techno", "Ambient", "Trip-Hop", "Vocal", "Jazz Funk", "Fusion", "Trance",
    "Classical", "Instrumental", "Acid", "House", "Game", "Sound Clip", "Gospel", "Noise",
    "Alt Rock", "Bass", "Soul", "Punk", "Space", "Meditative", "Instrumental Pop",
    "Instr. Rock", "Ethnic", "Gothic", "Dark Wave", "Techno Indust.", "Electronic",
    "Pop Folk", "Eurodance", "Dream", "Southern Rock", "Comedy", "Cult", "Gangsta Rap",
    "Top 40", "Christian Rap", "Pop Funk", "Jungle", "Native American", "Cabaret",
    "New Wave", "Psychadelic", "Rave", "Show Tunes", "Trailer", "Lo-Fi", "Tribal",
    "Acid Punk", "Acid Jazz", "Polka", "Retro", "Musical", "Rock & Roll", "Hard Rock",
    "Folk", "Folk Rock", "National Folk", "Swing", "Fast Fusion", "Bebob", "Latin",
    "Revival", "Celtic", "Bluegrass", "Avantgarde", "Gothic Rock", "Progressive Rock",
    "Psychadelic Rock", "Symphonic Rock", "Slow Rock", "Big Band", "Chorus",
    "Easy Listening", "Acoustic", "Humor", "Speech", "Chanson", "Opera", "Chamber Music",
    "Sonata", "Symphony", "Booty Bass", "Primus", "Porn Groove", "Satire", "Slow Jam",
    "Club", "Tango", "Samba", "Folklore", "Ballad", "Power Ballad", "Rythmic Soul",
    "Freestyle", "Duet", "Punk Rock", "Drum Solo", "A Capella", "Euro-House",
    "Dance Hall", "Goa", "Drum & Bass", "Clubhouse", "Hardcore", "Terror", "Indie",
    "BritPop", "Negerpunk", "Polsk Punk", "Beat", "Christian Gang.", "Heavy Metal",
    "Black Metal", "Crossover", "Contemp. Christ.", "Christian Rock", "Merengue", "Salsa",
    "Thrash Metal", "Anime", "JPop", "Synthpop",
};
