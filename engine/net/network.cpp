/*
 * Loads the network file and publishes the outcome in three globals: the model, a status text and
 * the pointer the evaluation goes by. loadednetwork owns the model, while activenetwork only
 * borrows it or is null. Whatever changes loadednetwork or the eval setting must therefore call
 * chooseevaluation afterwards.
 */
#include "net/network.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "interface/settings.h"
#include "interface/textbuffer.h"
#include "net/accumulator.h"
#include "platform/regularfile.h"

Network* loadednetwork;
char networkstatus[TEXTSIZE] = "no network (not loaded yet)";
const Network* activenetwork;

int readnetworkfile(const char* path, Network* net, char* reason, int reasonsize)
{
    // A FIFO or a device in its place would keep the start-up waiting.
    FILE* f = fopenregular(path, "rb");
    if (f == nullptr) {
        std::snprintf(reason, reasonsize, "%s", openfailure(path, errno));
        return 0;
    }
    // One byte past the limit tells a file too large from one that fits.
    unsigned char* bytes = static_cast<unsigned char*>(std::malloc(NETMAXBYTES + 1));
    if (bytes == nullptr) {
        std::fclose(f);
        std::snprintf(reason, reasonsize, "no memory to read it");
        return 0;
    }
    size_t size = std::fread(bytes, 1, NETMAXBYTES + 1, f);
    // errno is saved before fclose, which may change it. A short count alone is no error, just the
    // end of the file.
    int failed = std::ferror(f) ? errno : 0;
    std::fclose(f);
    int ok = 0;
    if (failed)
        std::snprintf(reason, reasonsize, "cannot be read: %s", std::strerror(failed));
    else if (size > NETMAXBYTES)
        std::snprintf(reason, reasonsize, "larger than %zu bytes", NETMAXBYTES);
    else
        ok = parsenetwork(bytes, size, net, reason, reasonsize);
    std::free(bytes);
    return ok;
}

void loadnetwork(char* text)
{
    // Until chooseevaluation runs below, activenetwork may still point at the freed model, so
    // nothing may evaluate during a load.
    delete loadednetwork;
    loadednetwork = nullptr;
    Network* net = new (std::nothrow) Network;
    // The 64 bytes held back leave room for the path and the words around the reason in the status
    // text.
    char reason[TEXTSIZE - 64];
    if (net == nullptr) {
        std::snprintf(networkstatus, TEXTSIZE, "no network (no memory for it)");
    } else if (!readnetworkfile(NETWORKFILE, net, reason, sizeof reason)) {
        delete net;
        std::snprintf(networkstatus, TEXTSIZE, "no network (%s: %s)", NETWORKFILE, reason);
    } else {
        loadednetwork = net;
        // Sums made with the network before are of no use now.
        netgeneration.fetch_add(1, std::memory_order_relaxed);
        std::snprintf(networkstatus, TEXTSIZE, "network %s loaded", NETWORKFILE);
    }
    chooseevaluation();
    std::snprintf(text, TEXTSIZE, "%s", networkstatus);
}

void chooseevaluation()
{
    // With the net setting but nothing loaded this is null too, which selects the classic
    // evaluation.
    activenetwork = evalsetting == EVAL_NET ? loadednetwork : nullptr;
}

const char* evaluationname()
{
    return activenetwork != nullptr ? "net" : "classic";
}
