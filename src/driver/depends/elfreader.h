// What the dynamic loader reads of an ELF object before loading its dependencies: class,
// byte order and machine, the DT_NEEDED names and the DT_RPATH / DT_RUNPATH search lists.
// Pure: works on the file's bytes.
#pragma once

#include <QByteArray>
#include <QStringList>

struct TElfInfo {
    bool is64 = false;
    bool bigEndian = false;
    quint16 machine = 0;
    QStringList needed;  // plain names (no '/'), in file order, each once
    QStringList rpath;   // DT_RPATH split at ':', before $ORIGIN expansion
    QStringList runpath; // DT_RUNPATH likewise
    bool hasRunpath = false;
};

bool IsElfImage(const QByteArray &data);

// Reads the header and the dynamic section (through the program headers, as the loader
// does). A DT_NEEDED entry holding a path is left out: a deployment copies libraries found by
// the search rules, never a file a crafted entry points at. False when the bytes are no ELF
// object or its header cannot be read; a missing or damaged dynamic section leaves the lists
// with what could be read and still returns true for the header, so a caller can match class
// and machine.
bool ReadElfInfo(const QByteArray &data, TElfInfo &info);

// True when an object of candidate's class, byte order and machine can satisfy a need of an
// object described by requester (the loader skips libraries of another kind).
bool ElfCompatible(const TElfInfo &requester, const TElfInfo &candidate);
