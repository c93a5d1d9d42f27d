#include "search/hashtable.h"

#include <cstdlib>
#include <cstring>

HashEntry* hashtable;
int hashentries = 4194304;  // 32 MB

int allocatehashtable()
{
    HashEntry* table = static_cast<HashEntry*>(std::malloc((static_cast<size_t>(hashentries) + 2) * sizeof(HashEntry)));
    if (table == nullptr)
        return 0;
    std::free(hashtable);
    hashtable = table;
    return 1;
}

void clearhashtable()
{
    std::memset(hashtable, 0, (static_cast<size_t>(hashentries) + 2) * sizeof(HashEntry));
}

int resizehashtable(int entries)
{
    if (entries <= 0)
        return 0;
    void* table = std::realloc(hashtable, (static_cast<size_t>(entries) + 2) * sizeof(HashEntry));
    if (table == nullptr)
        return 0;
    hashtable = static_cast<HashEntry*>(table);
    hashentries = entries;
    return 1;
}
