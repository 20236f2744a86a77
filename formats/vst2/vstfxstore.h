// The program and bank chunk layouts of the VST 2.4 preset store, as the VST3 wrapper
// reads and writes them when the VST3 module stands in for the VST2 one. Only the
// layout matters: the bank header is 160 bytes up to the chunk data.
#pragma once

// JUCE includes this inside a namespace, so it includes nothing itself.

struct fxProgram
{
    int chunkMagic;
    int byteSize;
    int fxMagic;
    int version;
    int fxID;
    int fxVersion;
    int numParams;
    char prgName[28];

    union
    {
        float params[1];
        struct
        {
            int size;
            char chunk[1];
        } data;
    } content;
};

struct fxBank
{
    int chunkMagic;
    int byteSize;
    int fxMagic;
    int version;
    int fxID;
    int fxVersion;
    int numPrograms;
    int currentProgram;
    char future[124];

    union
    {
        fxProgram programs[1];
        struct
        {
            int size;
            char chunk[1];
        } data;
    } content;
};

static_assert (__builtin_offsetof(fxBank, content) == 156, "the bank header must be 160 bytes up to the chunk data");
