// The tag-file parser: a mutated tag file loaded into a store, then the completion and lookup
// queries over what it holds. The store's own consistency checks stay armed.
#include "fuzzsupport.h"

#include "tags/tagmanager.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    using namespace FuzzSupport;
    const QString path = WriteScratch(QStringLiteral("p.tags"), data, size);
    TTagManager store;
    store.LoadTagFile(path, QStringLiteral("/proj"));
    TCompletionList classes;
    store.FillClasses(classes);
    TCompletionList members;
    store.FillAllMembers(members);
    for (int i = 0; i < store.Capacity() && i < 64; ++i) {
        if (!store.IsTag(i))
            continue;
        const TSourceTag &tag = store.Tags(i);
        TTagResults results;
        store.Find(tag.Name, TTagKinds{tagAny}, results);
        QStringList chain;
        store.ClassChain(tag.Name, chain);
        TCompletionList list;
        store.FillClassMembers(tag.Name, list);
        TSourceTag enclosing;
        if (!tag.FileName.isEmpty() && !IsRelativePath(tag.FileName))
            store.FindEnclosing(tag.FileName, tag.Line, enclosing);
    }
    return 0;
}
