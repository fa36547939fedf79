// The dynamic loader's cache (/etc/ld.so.cache): library names and the paths they resolve
// to, in the cache's own order. Both the old and the new layout are read.
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

struct TLdCacheEntry {
    QString name; // the soname, "libz.so.1"
    QString path; // "/lib/x86_64-linux-gnu/libz.so.1"
};

// Empty for bytes that hold no cache; entries read before a fault are kept.
QList<TLdCacheEntry> ReadLdCache(const QByteArray &data);
