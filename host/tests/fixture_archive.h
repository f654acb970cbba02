/*
 * Builds an in-memory archive from a fixed table of keys and bodies, for tests that resolve
 * request URLs against it. makeFixtureArchive adds each row through addFile under its key; passing
 * false skips only the "/index.html" row, so a test can see what happens when there is no entry
 * page to fall back on.
 */
#pragma once
// A small archive with the keys of the shipped build and a few extra shapes.

#include "asset_archive.h"

namespace veltori::host::testing {

inline constexpr std::string_view kEntryPage =
    "<!DOCTYPE html>\n<html><head><meta charset=\"UTF-8\"><title>Veltori</title></head><body></body></html>\n";
inline constexpr std::string_view kWordFile = R"({"entries":[{"i":1358280,"k":["食べる"]}]})";

struct FixtureFile {
  std::string_view key;
  std::string_view body;
};

// Besides the keys of the shipped build, the rows cover a name reached only by adding .html, a
// folder holding index.html, a WebAssembly signature, an SVG opening with a doctype, and non-ASCII
// and spaced names.
inline constexpr FixtureFile kFixtureFiles[] = {
    {"/index.html", kEntryPage},
    {"/assets/index-_xmoIg1z.js", "import('./core-DhEqZVGG.js');\n"},
    {"/assets/index-uKaxXaPk.css", "body{margin:0}\n"},
    {"/assets/core-DhEqZVGG.js", "export function invoke(){}\n"},
    {"/data/jmdict-lite.json", kWordFile},
    {"/data/kanjidic2-lite.json", R"({"kanji":[]})"},
    {"/about.html", "<!doctype html><title>about</title>"},
    {"/docs/index.html", "<!doctype html><title>docs</title>"},
    {"/engine.wasm", std::string_view("\0asm\1\0\0\0", 8)},
    {"/logo.svg", "<!DOCTYPE html><svg xmlns=\"http://www.w3.org/2000/svg\"/>"},
    {"/\xE6\x97\xA5\xE6\x9C\xAC.json", R"(["nihon"])"},
    {"/a b.txt", "spaced"},
};

inline OwnedArchive makeFixtureArchive(bool withEntryPage = true) {
  OwnedArchive archive;
  for (const FixtureFile& file : kFixtureFiles)
    if (withEntryPage || file.key != "/index.html") archive.addFile(std::string(file.key), file.body);
  return archive;
}

}  // namespace veltori::host::testing
