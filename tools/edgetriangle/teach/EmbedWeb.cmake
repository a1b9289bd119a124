# Writes OUTPUT, a C++ file holding every file under WEB_DIR as a byte array
# with its path and media type (cmake -DWEB_DIR=... -DOUTPUT=... -P EmbedWeb.cmake).
file(GLOB_RECURSE files RELATIVE ${WEB_DIR} ${WEB_DIR}/*)
list(SORT files)
set(arrays "")
set(table "")
set(index 0)
foreach(name IN LISTS files)
  file(READ ${WEB_DIR}/${name} hex HEX)
  string(LENGTH "${hex}" length)
  math(EXPR size "${length} / 2")
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
  get_filename_component(ext ${name} LAST_EXT)
  set(type "application/octet-stream")
  if(ext STREQUAL ".html")
    set(type "text/html; charset=utf-8")
  elseif(ext STREQUAL ".js")
    set(type "text/javascript; charset=utf-8")
  elseif(ext STREQUAL ".css")
    set(type "text/css; charset=utf-8")
  elseif(ext STREQUAL ".svg")
    set(type "image/svg+xml")
  endif()
  string(APPEND arrays "const unsigned char kFile${index}[] = {${bytes}0};\n")
  string(APPEND table "    {\"/${name}\", {reinterpret_cast<const char*>(kFile${index}), ${size}}, \"${type}\"},\n")
  math(EXPR index "${index} + 1")
endforeach()
file(WRITE ${OUTPUT}.tmp "// Generated from the web folder at build time.
#include \"teach/Assets.h\"

namespace edgetriangle::tool::teach {
namespace {
${arrays}
struct Asset {
    std::string_view path;
    std::string_view bytes;
    std::string_view type;
};
const Asset kAssets[] = {
${table}};
}  // namespace

bool FindAsset(std::string_view path, std::string_view& bytes, std::string_view& type)
{
    for (const Asset& asset : kAssets) {
        if (asset.path != path) continue;
        bytes = asset.bytes;
        type = asset.type;
        return true;
    }
    return false;
}

}  // namespace edgetriangle::tool::teach
")
file(COPY_FILE ${OUTPUT}.tmp ${OUTPUT} ONLY_IF_DIFFERENT)
