#include "dbgen/workfile.h"

#include <cstdio>
#include <cstring>
#include <memory>

#include "files/atomicwrite.h"
#include "files/fileopen.h"
#include "notation/shown.h"

namespace {

std::string header(const MaterialClass& c)
{
    return "tolm values 1 class " + classname(c) + "\n";
}

}  // namespace

std::vector<SliceKey> pairslices(const MaterialClass& c)
{
    std::vector<SliceKey> out;
    MaterialClass r = reverseclass(c);
    bool symmetric = sameclass(c, r);
    for (int br = 0; br <= highestrank(c.nbm); br++)
        for (int wr = 0; wr <= highestrank(c.nwm); wr++) {
            out.push_back({c.nbm, c.nbk, c.nwm, c.nwk, br, wr, 0});
            if (!symmetric)
                out.push_back({r.nbm, r.nbk, r.nwm, r.nwk, wr, br, 0});
        }
    return out;
}

std::string workfilename(const MaterialClass& c)
{
    return classname(c) + ".values";
}

bool saveworkfile(const std::string& path, const MaterialClass& c, const SolvedTable& table, std::string* error)
{
    std::vector<uint64_t> words;
    std::string h = header(c);
    words.resize((h.size() + 7) / 8);
    std::memcpy(words.data(), h.data(), h.size());
    for (const SliceKey& k : pairslices(c)) {
        const ValueArray* v = table.find(k);
        if (!v) {
            *error = "class " + classname(c) + " is not settled";
            return false;
        }
        words.insert(words.end(), v->words().begin(), v->words().end());
    }
    std::string why;
    if (!writeatomically(path, words.data(), words.size() * 8, &why)) {
        *error = cannot("write", path, why);
        return false;
    }
    return true;
}

bool loadworkfile(const std::string& path, const MaterialClass& c, SolvedTable* table, std::string* error)
{
    std::string why;
    std::unique_ptr<FILE, int (*)(FILE*)> f(fopenforreading(path, &why), std::fclose);
    if (!f) {
        *error = cannot("read", path, why);
        return false;
    }
    std::string h = header(c);
    std::vector<char> got((h.size() + 7) / 8 * 8, 0);
    std::vector<char> want(got.size(), 0);
    std::memcpy(want.data(), h.data(), h.size());
    bool ok = std::fread(got.data(), 1, got.size(), f.get()) == got.size() && got == want;
    for (const SliceKey& k : pairslices(c)) {
        if (!ok)
            break;
        std::vector<uint64_t>& words = table->slice(k)->words();
        ok = std::fread(words.data(), 8, words.size(), f.get()) == words.size();
    }
    ok = ok && std::fgetc(f.get()) == EOF;
    if (!ok) {
        table->release(pairslices(c)[0]);
        if (pairslices(c).size() > 1)
            table->release(pairslices(c)[1]);
        *error = shown(path, 200) + " is not a complete values file of class " + classname(c);
        return false;
    }
    return true;
}
