/*
 * Picks a page file's Content-Type by comparing the end of its name, case included, with a short
 * table.
 */
#include "serve/assets.h"

namespace {

bool endswith(const std::string& name, const std::string& ending)
{
    // The length check comes first, or the subtraction would wrap for a name shorter than the
    // ending; "app.js" with ".js" compares from index 3.
    return name.size() >= ending.size() && name.compare(name.size() - ending.size(), ending.size(), ending) == 0;
}

}  // namespace

const char* assettype(const std::string& name)
{
    struct Type {
        const char* extension;
        const char* type;
    };
    // The page's scripts are modules: browsers run them only with a
    // JavaScript type.
    static const Type types[] = {{".html", "text/html; charset=utf-8"},
                                 {".js", "text/javascript; charset=utf-8"},
                                 {".css", "text/css; charset=utf-8"},
                                 {".svg", "image/svg+xml"},
                                 {".png", "image/png"}};
    for (const Type& t : types)
        if (endswith(name, t.extension))
            return t.type;
    return "application/octet-stream";
}
