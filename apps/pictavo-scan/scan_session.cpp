#include "apps/pictavo-scan/scan_session.h"

#include <cstdio>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>

#include "apps/pictavo-scan/blank_pages.h"
#include "apps/pictavo-scan/scanner_form_text.h"
#include "apps/pictavo-scan/whole_file.h"
#include "component/pictavo_settings.h"
#include "platform/framework/form_stream.h"
#include "protocol/global_memory.h"
#include "protocol/record_string.h"
#include "protocol/transfer_records.h"
#include "twain/compressed_page.h"
#include "twain/condition_text.h"
#include "twain/tiff_to_dib.h"

namespace Pictavo::Scan {
using namespace Pictavo::Images;
namespace {

// The scanner's name in the form files this program writes.
constexpr const char kScannerName[] = "Pictavo1";

// Reads a settings file into the program's own scanner. The scanner is the root of the read,
// so a top-level TPictavo object fills it whatever name the object gives (another name would
// otherwise make a second component and leave the scanner at its defaults); a name the file
// gives, in the object's header or as a Name property, is not kept.
void ReadScannerSettings(std::string_view text, Pictavo::TPictavo& scanner) {
  const std::string name = scanner.Name();
  try {
    // A GUI program's form file holds the scanner among the form's components.
    ReadComponentsFromText(ScannerObjectText(text), scanner);
  } catch (...) {
    scanner.SetName(name);
    throw;
  }
  scanner.SetName(name);
}

}  // namespace

TScanForm::TScanForm(TComponent* owner, const ScanOptions& options)
    : TForm(owner),
      FOptions(options),
      FScanner(new Pictavo::TPictavo(this)),
      FSink(options.out, options.OutputFormat(), options.Coding()),
      FProgress(ProgressReport::StyleFor(options.progress, StandardErrorIsTerminal()), stderr) {
  FScanner->SetName(kScannerName);
  if (options.manager) FScanner->SetDataSourceManager(*options.manager);
  FScanner->SetOnStrip(Pictavo::TPctStripEvent::Of<&TScanForm::Strip>(this));
  FScanner->SetOnProgress(Pictavo::TPctProgressEvent::Of<&TScanForm::Progress>(this));
  FScanner->SetOnFile(Pictavo::TPctFileEvent::Of<&TScanForm::File>(this));
  FScanner->SetOnCaptureCancel(TNotifyEvent::Of<&TScanForm::CaptureCancel>(this));
  FScanner->SetOnCaptureFailure(TNotifyEvent::Of<&TScanForm::CaptureFailure>(this));
  // The DIB is the faithful copy of the page, at the depth the source scanned it; the picture
  // is the component's conversion of it.
  if (options.throughPicture) {
    FScanner->SetOnCapture(TNotifyEvent::Of<&TScanForm::Capture>(this));
  } else {
    FScanner->SetOnRawData(Pictavo::TPctRawDataEvent::Of<&TScanForm::RawData>(this));
  }
}

bool TScanForm::ApplySettings() {
  if (FOptions.form) {
    std::ifstream in(*FOptions.form, std::ios::binary);
    if (!in) {
      std::fprintf(stderr, "pictavo-scan: cannot read the form file %s\n", FOptions.form->c_str());
      return false;
    }
    std::stringstream text;
    text << in.rdbuf();
    try {
      ReadScannerSettings(text.str(), *FScanner);
    } catch (const std::exception& e) {
      std::fprintf(stderr, "pictavo-scan: %s: %s\n", FOptions.form->c_str(), e.what());
      return false;
    }
  }
  const ScanOptions& o = FOptions;
  if (o.source) {
    FScanner->SetTheSource(*o.source);
    // A name that is not installed would silently scan from the default source.
    FScanner->SetTheSourceOnly(true);
  }
  for (const GivenSetting& setting : o.settings) setting.option->apply(*FScanner, setting.value);
  // --feeder without --count scans every sheet the feeder holds.
  if (!o.Setting(TPictavoSettings::XFerCount.Option.Name) && o.Count()) {
    FScanner->SetXFerCount(static_cast<std::int16_t>(*o.Count()));
  }
  // With its own dialog and FastUI a source keeps its settings; settings given on the command
  // line are meant to take effect, also under --ui. Without any, the source's dialog decides,
  // the number of pages included.
  if (o.showUI && o.HasSettings()) FScanner->SetFastUI(false);
  return true;
}

namespace {

// A settings file holds what the user asked for: the values given to the component, not the
// source's current ones that a read answers while the program runs, and none of this program's
// own handlers, which no form file can name. The guard shows the component that way, as while
// a form is designed, and puts everything back when it ends.
class TSettingsOnly {
 public:
  explicit TSettingsOnly(Pictavo::TPictavo& scanner)
      : FScanner(scanner),
        FWasDesigning(scanner.ComponentState().Contains(csDesigning)),
        FCapture(scanner.OnCapture()),
        FCancel(scanner.OnCaptureCancel()),
        FFailure(scanner.OnCaptureFailure()),
        FRawData(scanner.OnRawData()) {
    FScanner.SetOnCapture({});
    FScanner.SetOnCaptureCancel({});
    FScanner.SetOnCaptureFailure({});
    FScanner.SetOnRawData({});
    FScanner.SetDesigning(true);
  }
  ~TSettingsOnly() {
    FScanner.SetDesigning(FWasDesigning);
    FScanner.SetOnCapture(FCapture);
    FScanner.SetOnCaptureCancel(FCancel);
    FScanner.SetOnCaptureFailure(FFailure);
    FScanner.SetOnRawData(FRawData);
  }
  TSettingsOnly(const TSettingsOnly&) = delete;
  TSettingsOnly& operator=(const TSettingsOnly&) = delete;

 private:
  Pictavo::TPictavo& FScanner;
  bool FWasDesigning;
  TNotifyEvent FCapture, FCancel, FFailure;
  Pictavo::TPctRawDataEvent FRawData;
};

}  // namespace

bool TScanForm::SaveForm(const std::string& fileName) {
  std::string text;
  {
    const TSettingsOnly settings(*FScanner);
    text = WriteComponentToText(*FScanner);
  }
  // The file is written only once the text is whole, and whole or not at all: a component that
  // cannot be written, or a full disk, leaves an existing file as it was.
  try {
    WriteWholeFile(fileName, [&text](OutputFile& file) {
      if (std::fwrite(text.data(), 1, text.size(), file.Stream()) != text.size()) {
        throw std::runtime_error("cannot write " + file.Temporary());
      }
    });
  } catch (const std::exception&) {
    std::fprintf(stderr, "pictavo-scan: cannot write the form file %s\n", fileName.c_str());
    return false;
  }
  return true;
}

bool TScanForm::ManagerPresent() const {
  if (FScanner->IsTwainPresent()) return true;
  std::fprintf(stderr, "pictavo-scan: no TWAIN Data Source Manager (%s) was found\n", FScanner->DataSourceManagerLibrary());
  return false;
}

int TScanForm::ListSources() {
  if (!ManagerPresent()) return kExitFailed;
  FScanner->OpenTwain();  // the list comes through the engine
  std::string fallback;
  const int count = FScanner->CountDSs(fallback);  // one manager session for both
  if (FScanner->Twain() == nullptr || !FScanner->Twain()->SourcesListed()) {
    // The manager did not open (its box has said why) or refused the walk: no list to print.
    std::fprintf(stderr, "pictavo-scan: the manager could not list its sources\n");
    return kExitFailed;
  }
  // The default source is marked as git marks the current branch: "* " before it, two
  // spaces before the others, so that the names still line up.
  for (int i = 0; i < count; ++i) {
    const std::string name = FScanner->GetSource(i);
    std::printf("%s%s\n", !fallback.empty() && fallback == name ? "* " : "  ", name.c_str());
  }
  return kExitOk;
}

void TScanForm::ReportSourceNotInstalled(const std::string& name) {
  // Only on this error does the list need a manager session of its own.
  FScanner->OpenTwain();
  const int count = FScanner->CountDSs();
  std::fprintf(stderr, "pictavo-scan: no source named '%s' is installed; the installed sources are:\n", name.c_str());
  for (int i = 0; i < count; ++i) std::fprintf(stderr, "  %s\n", FScanner->GetSource(i).c_str());
}

int TScanForm::SelectSource() {
  if (!ManagerPresent()) return kExitFailed;
  // The manager remembers the choice as its default source.
  return FScanner->SelectSource() ? kExitOk : kExitCancelled;
}

bool TScanForm::Stopping() const { return FWriteFailed || (FInterrupt != nullptr && FInterrupt->Interrupted()); }

// Ends the acquisition after the page in hand: from inside a transfer the component stops
// once the current page is done, and between pages at once; either way the source is reset
// and closed.
void TScanForm::StopIfAsked() {
  if (Stopping()) FScanner->CloseTwain();
}

int TScanForm::Scan(const TInterruptWatch* interrupt) {
  if (!ManagerPresent()) return kExitFailed;
  try {
    FSink.CheckFirstName();  // before a page is scanned in vain
  } catch (const std::exception& e) {
    std::fprintf(stderr, "pictavo-scan: %s\n", e.what());
    return kExitUsage;
  }
  FInterrupt = interrupt;
  ChooseTransfer();
  FScanner->acquire(FOptions.showUI);
  // The source named is looked for (in any letter case) as the acquisition opens it.
  if (FScanner->SourceNotInstalled()) {
    FScanner->CloseTwain();
    FInterrupt = nullptr;
    ReportSourceNotInstalled(FOptions.source.value_or(FScanner->GetTheSource()));
    return kExitFailed;
  }
  // The settings went to the source before it was enabled: a refusal is known before any page.
  ReportRefusedTransfer();
  if (!ReportRefusedSettings() && FOptions.strict) {
    FScanner->CloseTwain();
    FInterrupt = nullptr;
    std::fprintf(stderr, "pictavo-scan: no page scanned (--strict)\n");
    return kExitRefused;
  }
  // The source runs inside the application's message loop: every message passes the
  // component's hook, and the transfers and events happen inside it, until the component
  // says the acquisition has ended.
  while (FScanner->Acquiring() && !Application->Terminated()) {
    Application->HandleMessage();
    StopIfAsked();
  }
  StopIfAsked();  // also when the acquisition ended with the very page that was interrupted
  FInterrupt = nullptr;
  FStreamed.reset();  // a page the source never finished is not written
  FProgress.EndLine();
  try {
    FSink.Finish();
  } catch (const std::exception& e) {
    std::fprintf(stderr, "pictavo-scan: %s\n", e.what());
    FWriteFailed = true;
  }
  if (Scanned() > 0 && !FWriteFailed) {
    std::string blank;
    if (FOptions.skipBlank) blank = ", " + std::to_string(FBlankSkipped) + " blank left out";
    // A batch of the whole feeder ends when the feeder is empty.
    const char* empty = FOptions.Feeder() && FScanner->XFerCount() < 0 ? "; the feeder is empty" : "";
    std::fprintf(stderr, "pictavo-scan: %d page%s scanned, %d written%s%s\n", Scanned(), Scanned() == 1 ? "" : "s",
                 FSink.Pages(), blank.c_str(), empty);
  }
  return Outcome(interrupt != nullptr && interrupt->Interrupted());
}

void TScanForm::ReportRefusedTransfer() {
  // Only a mechanism the command line asked for: pictavo-scan's own choice of memory transfers
  // falls back to native ones silently, as the component does.
  const SettingOption* option = FindSettingOption(TPictavoSettings::XFerMech.Option.Name);
  const auto asked = FOptions.Setting(TPictavoSettings::XFerMech.Option.Name);
  if (option == nullptr || !asked || *asked == xfDefault || !FScanner->Acquiring()) return;
  const TPctTransfer used = FScanner->TransferUsed();
  if (used == static_cast<TPctTransfer>(*asked)) return;
  std::fprintf(stderr, "pictavo-scan: the source refused --%s %s; its pages come by %s transfer%s\n",
               std::string(option->name).c_str(), option->text(*asked).c_str(), option->text(used).c_str(),
               *asked == xfFile ? ", and pictavo-scan writes them" : "");
}

bool TScanForm::ReportRefusedSettings() {
  const std::vector<Pictavo::TTwain::TRefusedSetting> refused = FScanner->RefusedSettings();
  for (const auto& setting : refused) {
    const SettingOption* option = FindSettingOptionByCapability(setting.Cap);
    if (option == nullptr) {
      std::fprintf(stderr, "pictavo-scan: the source refused capability 0x%04x: %s\n", setting.Cap,
                   Pictavo::ExplainCondition(setting.Condition).c_str());
      continue;
    }
    std::string what = "--" + std::string(option->name);
    // A flag (--feeder) is named alone: it has no value to tell.
    if (const auto asked = FOptions.Setting(option->name); asked && !option->flag) what += " " + option->text(*asked);
    // While the source is enabled, the getter reads the value it uses.
    std::string kept;
    if (FScanner->Acquiring() && option->read != nullptr) kept = option->text(option->read(*FScanner));
    std::fprintf(stderr, "pictavo-scan: the source refused %s (%s)%s\n", what.c_str(),
                 Pictavo::ExplainCondition(setting.Condition).c_str(),
                 kept.empty() ? "" : ("; it uses " + kept).c_str());
  }
  return refused.empty();
}

int TScanForm::Outcome(bool interrupted) const {
  const int requested = FScanner->XFerCount();
  // Blank pages left out were scanned all the same: the feeder gave them.
  const int pages = Scanned();
  if (FWriteFailed || FFailures > 0) return kExitFailed;
  if (interrupted) {
    std::fprintf(stderr, "pictavo-scan: interrupted after %d page%s\n", pages, pages == 1 ? "" : "s");
    return kExitCancelled;
  }
  if (FCancelled && (requested < 0 ? pages == 0 : pages < requested)) return kExitCancelled;
  if (pages == 0) {
    if (FCancelled) return kExitCancelled;
    std::fprintf(stderr, "pictavo-scan: the source delivered no page\n");
    return kExitFailed;
  }
  if (requested > 0 && pages < requested) {
    // With both sides scanned a sheet gives two pages.
    const std::string sheets = FOptions.Duplex() ? " (both sides of " + std::to_string((pages + 1) / 2) + " sheets)" : "";
    std::fprintf(stderr, "pictavo-scan: the feeder ran out after %d of %d pages%s\n", pages, requested, sheets.c_str());
    return kExitFeederEmpty;
  }
  return kExitOk;
}

void TScanForm::Written(const RasterImage& image, const std::string& file) {
  FProgress.EndLine();
  const int bits = image.kind == RasterImage::Kind::Rgb ? 24 : image.bitsPerSample;
  std::fprintf(stderr, "pictavo-scan: page %d: %d x %d, %d bits -> %s\n", Scanned(), image.width, image.height, bits,
               file.c_str());
}

void TScanForm::WriteFailed(const std::exception& e) {
  FProgress.EndLine();
  std::fprintf(stderr, "pictavo-scan: %s\n", e.what());
  FWriteFailed = true;
}

void TScanForm::Save(const RasterImage& image, std::span<const std::byte> rawDib) {
  if (FOptions.skipBlank && IsBlankPage(image)) {
    ++FBlankSkipped;
    std::fprintf(stderr, "pictavo-scan: page %d: %d x %d, blank: left out\n", Scanned(), image.width, image.height);
    StopIfAsked();
    return;
  }
  try {
    Written(image, FSink.Write(image, rawDib));
  } catch (const std::exception& e) {
    WriteFailed(e);
  }
  StopIfAsked();
}

void TScanForm::ChooseTransfer() {
  // Memory transfers unless the command line or the form file chose: with them a page is
  // written as it comes, and a source without them is scanned natively all the same.
  TPctTransfer stored = xfDefault;
  {
    const TSettingsOnly settings(*FScanner);
    stored = FScanner->GetXFerMech();
  }
  if (stored == xfDefault) FScanner->SetXFerMech(stored = xfMemory);
  TTransferOptions transfer = FScanner->TransferOptions();
  // The DIB as received (--raw given) and the picture need the page whole; so do JPEG and PDF
  // pages, which are coded whole (PageSink::Streams). --skip-blank judges a page whole.
  transfer.AssemblePages = FOptions.raw || FOptions.throughPicture || FOptions.skipBlank || !FSink.Streams();
  // A .jpg the source codes itself is written as its stream came, never decoded and coded
  // again: asked for with memory transfers, unless the page must be judged (--skip-blank) or
  // taken as received (--raw, --through-picture), --jpeg-quality asks for this program's own
  // coding, or the form file chose a compression. A source that refuses, or a page JPEG does
  // not fit (black and white), comes uncompressed and is coded here as before.
  TPctCompression compression = cpDefault;
  {
    const TSettingsOnly settings(*FScanner);
    compression = FScanner->GetCompression();
  }
  if (stored == xfMemory && compression == cpDefault && FSink.Format() == FileFormat::Jpeg && !FOptions.raw &&
      !FOptions.throughPicture && !FOptions.skipBlank && !FOptions.jpegQuality) {
    FScanner->SetCompression(cpJpeg);
    FScanner->SetOnCompressedPage(Pictavo::TPctCompressedPageEvent::Of<&TScanForm::CompressedPage>(this));
  }
  if (stored == xfFile) {
    // The source writes each page beside its final name; File() gives it that name.
    transfer.FileName = TemporaryName(PageFileName(FOptions.out, 1));
    transfer.FileFormat = FOptions.OutputFormat() == FileFormat::Tiff ? TWFF_TIFF : TWFF_BMP;
  }
  FScanner->SetTransferOptions(transfer);
}

void TScanForm::Strip(TObject*, const Pictavo::TPctStrip& strip) {
  if (FScanner->TransferOptions().AssemblePages || FWriteFailed) return;
  try {
    if (!FStreamed || FStreamedPage != strip.PageNumber) {
      FStreamed.reset();
      FStreamed = std::make_unique<StreamedPage>(FSink, strip);
      FStreamedPage = strip.PageNumber;
    }
    FStreamed->Take(strip);
  } catch (const std::exception& e) {
    FStreamed.reset();
    WriteFailed(e);
    StopIfAsked();
  }
}

void TScanForm::Progress(TObject*, const Pictavo::TPctProgress& progress) {
  FProgress.Report(progress);
  if (!progress.Finished || !FStreamed || FStreamedPage != progress.PageNumber) return;
  const std::unique_ptr<StreamedPage> page = std::move(FStreamed);
  try {
    const std::string file = page->Finish();
    Written(page->Header(), file);
  } catch (const std::exception& e) {
    WriteFailed(e);
  }
  StopIfAsked();
}

void TScanForm::File(TObject*, const char* fileName) {
  // The page is the file the source wrote: it takes its final name as a whole page does.
  try {
    const std::string final = PageFileName(FOptions.out, FSink.Pages() + 1);
    FSink.Adopt(fileName, final);
    FProgress.EndLine();
    std::fprintf(stderr, "pictavo-scan: page %d -> %s\n", FSink.Pages(), final.c_str());
  } catch (const std::exception& e) {
    WriteFailed(e);
  }
  StopIfAsked();
}

void TScanForm::Capture(TObject*) {
  // A file that takes its rows as they come gets them straight from the bitmap, a band at a
  // time: the page is never held a second time beside the picture. Whole pages otherwise.
  const bool streamed = FSink.Streams() && !FOptions.skipBlank;
  std::optional<DeviceBitmapRows> rows;
  std::optional<RasterImage> image;
  if (streamed) {
    rows = DeviceBitmapRows::Of(FScanner->picture->Handle());
  } else {
    image = ReadDeviceBitmap(FScanner->picture->Handle());
  }
  if (!rows && !image) {
    std::fprintf(stderr, "pictavo-scan: page %d could not be read back from the bitmap\n", Scanned() + 1);
    FWriteFailed = true;
    StopIfAsked();
    return;
  }
  if (image) return Save(*image, {});
  try {
    FSink.BeginPage(rows->Header());
    try {
      for (int y = 0; y < rows->Header().height; ++y) {
        const std::uint8_t* row = rows->Row(y);
        if (row == nullptr) {
          throw std::runtime_error("page " + std::to_string(Scanned() + 1) + " could not be read back from the bitmap");
        }
        FSink.WriteRow(row);
      }
    } catch (...) {
      FSink.AbandonPage();
      throw;
    }
    Written(rows->Header(), FSink.EndPage());
  } catch (const std::exception& e) {
    WriteFailed(e);
  }
  StopIfAsked();
}

void TScanForm::RawData(TObject*, THandle hDIB) {
  // The DIB is ours now: whatever happens, it is freed when this handler ends.
  Pictavo::TGlobalBlock block(HandleFromValue<HGLOBAL>(hDIB));
  Pictavo::TGlobalLock lock(block.Handle());
  const auto bytes = std::as_bytes(lock.Bytes());
  const std::optional<RasterImage> image = lock ? DecodePackedDib(bytes) : std::nullopt;
  if (!image) {
    std::fprintf(stderr, "pictavo-scan: page %d arrived without a usable DIB\n", Scanned() + 1);
    FWriteFailed = true;
    StopIfAsked();
    return;
  }
  Save(*image, bytes);
}

void TScanForm::CompressedPage(TObject*, const Pictavo::TPctCompressedPage& page) {
  const TDCImageInfo& info = *page.Info;
  if (page.Compression != cpJpeg) {
    // Not what was asked for: decoded, and written as any page.
    const HGLOBAL dib = DecodeCompressedPage(page.Compression, page.Bytes, info, Pictavo::kMostTiffBytes);
    if (dib) return RawData(nullptr, HandleValue(dib));
    std::fprintf(stderr, "pictavo-scan: page %d could not be decoded\n", Scanned() + 1);
    FWriteFailed = true;
    StopIfAsked();
    return;
  }
  RasterImage header;  // for the report: what the stream holds
  header.width = info.ImageWidth;
  header.height = info.ImageLength;
  header.kind = info.PixelType == TWPT_RGB ? RasterImage::Kind::Rgb : RasterImage::Kind::Indexed;
  header.bitsPerSample = info.PixelType == TWPT_RGB ? 8 : info.BitsPerPixel;
  try {
    Written(header, FSink.WriteCoded(page.Bytes));
  } catch (const std::exception& e) {
    WriteFailed(e);
  }
  StopIfAsked();
}

void TScanForm::CaptureCancel(TObject*) {
  FStreamed.reset();  // what came of the page is given up
  FCancelled = true;
}

void TScanForm::CaptureFailure(TObject*) {
  FStreamed.reset();
  ++FFailures;
  // The engine tries a failed page again: one explanation a page is enough.
  const int page = Scanned() + 1;
  if (page == FLastFailedPage) return;
  FLastFailedPage = page;
  FProgress.EndLine();
  std::fprintf(stderr, "pictavo-scan: page %d could not be transferred: %s\n", page,
               FScanner->LastConditionText().c_str());
}

}  // namespace Pictavo::Scan
