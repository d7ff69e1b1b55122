/*
 * Makes and inspects workbooks for the tests by passing their bytes through scratch files to a
 * Python script, and reads them with the project's own reader as well. Callers deal only in bytes,
 * JSON and sheets; each call takes new scratch paths, so earlier files are not overwritten. A
 * failing script or a reader error becomes a runtime_error.
 */
#include "support/workbook.h"

#include <stdexcept>

#include "support/files.h"

namespace kvtest {

namespace {

// What the tool printed; throws when it fails.
std::string Tool(const std::vector<std::string>& args) {
  ScriptRun run = RunPython("tests/support/workbook.py", args);
  if (run.status != 0) {
    std::string cmd = "workbook.py";
    for (const auto& a : args) cmd += " " + a;
    throw std::runtime_error("failed: " + cmd);
  }
  return run.output;
}

}  // namespace

std::string OpenpyxlWorkbook(const nlohmann::json& cells) {
  std::string cellsPath = ScratchFile("cells.json");
  std::string book = ScratchFile("book.xlsx");
  WriteFile(cellsPath, cells.dump());
  Tool({"write", cellsPath, book});
  return ReadFile(book);
}

std::string WithSheetXml(const std::string& book, const std::optional<std::string>& xml) {
  std::string in = ScratchFile("whole.xlsx");
  std::string part = ScratchFile("sheet.xml");
  std::string out = ScratchFile("altered.xlsx");
  WriteFile(in, book);
  // Without XML no part file is written, and the script gets "-" in place of its path.
  if (xml) WriteFile(part, *xml);
  Tool({"sheet", in, xml ? part : std::string("-"), out});
  return ReadFile(out);
}

nlohmann::json OpenpyxlWidths(const std::string& bytes) {
  std::string book = ScratchFile("export.xlsx");
  WriteFile(book, bytes);
  return nlohmann::json::parse(Tool({"widths", book}));
}

nlohmann::json OpenpyxlRedTitles(const std::string& bytes) {
  std::string book = ScratchFile("export.xlsx");
  WriteFile(book, bytes);
  return nlohmann::json::parse(Tool({"red", book}));
}

nlohmann::json OpenpyxlCells(const std::string& bytes) {
  std::string book = ScratchFile("export.xlsx");
  WriteFile(book, bytes);
  return nlohmann::json::parse(Tool({"cells", book}));
}

kv::excel::Sheet ReadSheet(const std::string& bytes) {
  kv::excel::Sheet sheet;
  std::string err = kv::excel::ReadFirstSheet(kv::excel::XlsxSource::Memory(bytes), sheet);
  // The reader reports failure as text, and an empty string means success.
  if (!err.empty()) throw std::runtime_error(err);
  return sheet;
}

std::vector<std::vector<std::string>> SheetTexts(const std::string& bytes) {
  kv::excel::Sheet sheet = ReadSheet(bytes);
  std::vector<std::vector<std::string>> out;
  // Row 1 sets the width, 0 for an empty sheet. If it has three cells, a row of five loses its
  // last two and a row of one is asked for columns 1 and 2 as well, which Cell has to answer.
  std::size_t width = sheet.rows.empty() ? 0 : sheet.rows.front().cells.size();
  for (const auto& r : sheet.rows) {
    std::vector<std::string> cells;
    for (std::size_t c = 0; c < width; ++c) cells.push_back(r.Cell(c));
    out.push_back(std::move(cells));
  }
  return out;
}

}  // namespace kvtest
