#pragma once
// A page of a memory transfer written as its strips come: each row goes to the page's file as
// soon as it and every row above it are whole, so the program holds a strip (or a band of
// tiles) of the page, not the page. Strips that come out of order wait until the rows above
// them have come; a page whose height the source learns only at the end goes to the sink with
// a height of 0, which spools its rows (on disk) until it has come.
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "apps/pictavo-scan/page_sink.h"
#include "twain/twain_events.h"

namespace Pictavo::Scan {

class StreamedPage {
 public:
  // The page begins with its first strip; throws like PageSink::BeginPage, and
  // std::runtime_error for a page the files cannot hold (more than 8 bits a sample, planes).
  StreamedPage(PageSink& sink, const Pictavo::TPctStrip& first);
  ~StreamedPage();  // a page not finished is given up
  StreamedPage(const StreamedPage&) = delete;
  StreamedPage& operator=(const StreamedPage&) = delete;

  void Take(const Pictavo::TPctStrip& strip);
  // The page has come whole: its last rows are written and the file takes its name, which is
  // returned. Throws like PageSink::EndPage.
  std::string Finish();
  const RasterImage& Header() const { return FHeader; }

 private:
  void Flush();
  // Row FNext, whole in a strip; `tailBits`: the pixels' bits in its last byte, 0 when all 8.
  void WriteWholeRow(std::span<const std::uint8_t> row, unsigned tailBits);

  PageSink& FSink;
  RasterImage FHeader;  // everything but the pixels
  bool FUnknownHeight = false;
  bool FFinished = false;
  std::uint32_t FNext = 0;  // the next row the file takes
  struct PendingRow {
    std::vector<std::uint8_t> bytes;
    std::uint32_t columns = 0;  // how many of the row's pixels have come
  };
  std::map<std::uint32_t, PendingRow> FPending;
  std::vector<std::uint8_t> FTailRow;  // a whole row whose last byte is cut to its pixels
};

}  // namespace Pictavo::Scan
