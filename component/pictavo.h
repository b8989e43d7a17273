#pragma once
// TPictavo: the non-visual component that acquires images from TWAIN devices. It owns the
// Data Source Manager library, a hidden notification window, the bitmap `picture`, the list
// of installed sources and at most one engine (TTwain) at a time, which it chains into the
// application's message loop while it exists.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "component/dsm_library.h"
#include "component/hidden_window.h"
#include "component/pictavo_types.h"
#include "platform/framework/classes.h"
#include "platform/framework/forms.h"
#include "platform/framework/graphics.h"
#include "platform/framework/typinfo.h"
#include "twain/twain.h"

namespace Pictavo {

class TPictavo : public TComponent {
 public:
  explicit TPictavo(TComponent* AOwner);
  void Loaded() override;

  // The published properties, in declared order, for form files and the designer.
  const TClassInfo& PublishedInfo() const override { return ClassInfo(); }
  static const TClassInfo& ClassInfo();

  // ---- Operations ----
  bool IsTwainPresent() const { return FDSMLib.Present(); }
  // The Data Source Manager the component loads (see TPctDataSourceManager). Choosing another
  // ends a conversation under way (CloseTwain) and loads that manager at once; IsTwainPresent
  // then tells whether it is installed.
  TPctDataSourceManager DataSourceManager() const { return FDataSourceManager; }
  // The library loaded ("TWAIN_32.DLL", "TWAINDSM.DLL"), or, with none present, the first one
  // tried.
  const char* DataSourceManagerLibrary() const { return FDSMLib.Present() ? FDSMLib.Name() : FDSMLib.Wanted(); }
  void SetDataSourceManager(TPctDataSourceManager Value);
  // The engine, for applications that follow the TWAIN state (for instance to run their
  // message loop until an acquisition has ended); nil while none exists.
  const TTwain* Twain() const { return FTwain.get(); }
  void OpenTwain();
  void CloseTwain();
  void acquire(bool ShowUI);
  // True while an acquisition runs: from an acquire() that enabled the source until the
  // engine has disabled it again (every page transferred, cancelled, failed, or the source
  // asked to be closed). An application runs its message loop while this holds, e.g.
  //   scanner->acquire(false);
  //   while (scanner->Acquiring() && !Application->Terminated()) Application->HandleMessage();
  // Read-only; it reads nothing from the source and never opens an engine.
  bool Acquiring() const;

  // ---- What happened ----
  // Why the last step failed: the condition code (TWCC_...) the manager or the source gave for
  // the last refused step of the acquisition, asked right after the refusal, and the code in
  // words for the application's user ("the paper jammed"). Read inside OnCaptureFailure or
  // after it; TWCC_SUCCESS while nothing was refused since acquire().
  TW_UINT16 LastConditionCode() const;
  std::string LastConditionText() const;
  // How the last acquisition ended (aeNone while it runs, and before the first) and how many
  // pages it transferred; kept until the next acquire(), also after CloseTwain. Asking a
  // 5-sheet feeder for 7 pages ends with aeSourceEmpty and 5.
  TPctAcquisitionEnd AcquisitionEnd() const;
  int PagesTransferred() const;
  // The settings (their capabilities) the source refused at the last acquire(), with the
  // condition it gave; kept like AcquisitionEnd. While the source is open (Acquiring()) the
  // property getters read what it uses instead.
  std::vector<TTwain::TRefusedSetting> RefusedSettings() const;
  // The product name of the manager's default source (the one an empty TheSource opens);
  // empty when there is no manager or it cannot tell.
  std::string DefaultSourceName();
  bool SelectSource();
  int CountDSs();
  // The same, and the default source's name (as DefaultSourceName gives it) in the same manager
  // session: a program that shows both opens the manager once.
  int CountDSs(std::string& DefaultSource);
  std::string GetSource(int index) const;
  TPctBoolean DeviceOnLine();

  // TheSource: the product name of the source to open; empty for the manager's default.
  std::string GetTheSource() const;
  void SetTheSource(std::string_view value);
  // Public, not published. TheSourceOnly: an acquisition whose TheSource no installed source
  // carries opens nothing and ends failed (aeFailed, without a box) instead of scanning from
  // the manager's default source; SourceNotInstalled() then says so, until the next acquire().
  // The name is checked in the acquisition's own manager session. False by default.
  bool TheSourceOnly() const { return FTheSourceOnly; }
  void SetTheSourceOnly(bool value);
  bool SourceNotInstalled() const { return FTwain ? FTwain->SourceNotInstalled() : FSourceNotInstalled; }

  // The application's message hook while an engine exists (a TMessageEvent).
  void ProcessAppMsgs(MSG& Msg, bool& Handled);
  // The hidden window's procedure: the engine's notifications become events.
  void WndProc(TMessage& Message);

  // ---- Published properties ----
  const std::string& ProductFamily() const { return FProductFamily; }
  void SetProductFamily(std::string_view value) { FProductFamily = value; }
  const std::string& ProductName() const { return FProductName; }
  void SetProductName(std::string_view value) { FProductName = value; }
  const std::string& Manufacturer() const { return FManufacturer; }
  void SetManufacturer(std::string_view value) { FManufacturer = value; }

  TNotifyEvent OnCapture() const { return FOnCapture; }
  void SetOnCapture(TNotifyEvent value) { FOnCapture = value; }
  TNotifyEvent OnCaptureCancel() const { return FOnCaptureCancel; }
  void SetOnCaptureCancel(TNotifyEvent value) { FOnCaptureCancel = value; }
  TNotifyEvent OnCaptureFailure() const { return FOnCaptureFailure; }
  void SetOnCaptureFailure(TNotifyEvent value) { FOnCaptureFailure = value; }
  TPctLayoutEvent OnLayout() const { return FOnLayout; }
  void SetOnLayout(TPctLayoutEvent value);
  // OnRawData: while it is set, each page arrives as the packed DIB the source delivered, at the
  // source's own depth (black and white, 4- or 8-bit grey or palette, 24-bit colour) and with its
  // resolution, instead of in `picture`; OnCapture does not fire then, and `picture` keeps what
  // it held. hDIB is a global memory handle as a pointer-sized number (a THandle, 32 bits on
  // 32-bit Windows): an HGLOBAL on either platform (on Windows the system's own, on Linux the
  // platform layer's), back with HandleFromValue<HGLOBAL>(hDIB); 0 when the source delivered none. The handler owns the DIB
  // and must free it with GlobalFree, whatever else it does (a handler that does not leaks a
  // whole page each time); SaveDibToBmpFile writes it to a file as it is.
  TPctRawDataEvent OnRawData() const { return FOnRawData; }
  void SetOnRawData(TPctRawDataEvent value) { FOnRawData = value; }

  // ---- Memory and file transfers (public, not published) ----
  // XFerMech (published) chooses the mechanism; TransferUsed() tells which one the current or
  // the last acquisition got: a source that refuses memory or file transfers is scanned
  // natively. xfNative before the first acquisition.
  TPctTransfer TransferUsed() const { return FTwain ? FTwain->TransferUsed() : xfNative; }
  const TTransferOptions& TransferOptions() const { return FTransferOptions; }
  void SetTransferOptions(const TTransferOptions& value);
  // Each strip or tile of a memory transfer as it arrives, before the page is whole. With
  // TransferOptions().AssemblePages false no page is put together, OnRawData and OnCapture do
  // not fire for memory pages, and the strips are the page.
  TPctStripEvent OnStrip() const { return FOnStrip; }
  void SetOnStrip(TPctStripEvent value) { FOnStrip = value; }
  // How far the current page has come (every mechanism).
  TPctProgressEvent OnProgress() const { return FOnProgress; }
  void SetOnProgress(TPctProgressEvent value) { FOnProgress = value; }
  // A page of a file transfer, written by the source to the file named.
  TPctFileEvent OnFile() const { return FOnFile; }
  void SetOnFile(TPctFileEvent value) { FOnFile = value; }
  // Compression (published) asks for JPEG or Group 4 memory pages; CompressionUsed() tells
  // what the current or the last acquisition's pages came in (cpNone where the source refused,
  // and for native and file transfers). While OnCompressedPage is set, each compressed page
  // arrives there whole, as its file's bytes (a .jpg, or a Group 4 .tif), and OnRawData and
  // OnCapture do not fire for it; without a handler the page is decoded into a DIB, which
  // reaches OnRawData or `picture` as any page does (where this build cannot decode the
  // compression, it is not asked for, and the pages come uncompressed).
  TPctCompression CompressionUsed() const { return FTwain ? FTwain->CompressionUsed() : cpNone; }
  TPctCompressedPageEvent OnCompressedPage() const { return FOnCompressedPage; }
  void SetOnCompressedPage(TPctCompressedPageEvent value);

  TBDReduction GetBDReduction();
  void SetBDReduction(TBDReduction value);
  TBitDepth GetBitDepth();
  void SetBitDepth(TBitDepth value);
  bool FastUI() const { return FFastUI; }
  void SetFastUI(bool value);
  TPctBoolean GetIndicators();
  void SetIndicators(TPctBoolean value);
  TPctLightPath GetLightPath();
  void SetLightPath(TPctLightPath value);
  TPctOrientation GetOrientation();
  void SetOrientation(TPctOrientation value);
  TPctPixelFlavor GetPixelFlavor();
  void SetPixelFlavor(TPctPixelFlavor value);
  TPctPixelType GetPixelType();
  void SetPixelType(TPctPixelType value);
  TPctUnits GetUnits();
  void SetUnits(TPctUnits value);
  std::int16_t XFerCount() const { return FXferCount; }
  void SetXFerCount(std::int16_t value);
  std::int32_t GetXRes();
  void SetXRes(std::int32_t value);
  std::int32_t GetYRes();
  void SetYRes(std::int32_t value);
  TPctTransfer GetXFerMech();
  void SetXFerMech(TPctTransfer value);
  TPctCompression GetCompression();
  void SetCompression(TPctCompression value);
  // The document settings: the feeder, both sides of the sheet, the paper size (whose frame the
  // source then scans; an explicit size wins over the layout OnLayout gives), and the image
  // controls, kImageControlNotSet leaving the source's own value.
  TPctBoolean GetFeederEnabled();
  void SetFeederEnabled(TPctBoolean value);
  TPctBoolean GetAutoFeed();
  void SetAutoFeed(TPctBoolean value);
  TPctBoolean GetDuplexEnabled();
  void SetDuplexEnabled(TPctBoolean value);
  TPctPaperSize GetPaperSize();
  void SetPaperSize(TPctPaperSize value);
  std::int32_t GetBrightness();
  void SetBrightness(std::int32_t value);
  std::int32_t GetContrast();
  void SetContrast(std::int32_t value);
  std::int32_t GetThreshold();
  void SetThreshold(std::int32_t value);
  std::int32_t GetRotation();
  void SetRotation(std::int32_t value);
  // Read only, asked of the source as DeviceOnLine is: paper in the feeder, and whether (and
  // how) the source scans both sides.
  TPctBoolean FeederLoaded();
  TPctDuplex Duplex();
  // During an acquisition: the pages the source said were still to come when the last page
  // ended (the page in hand among them in its handler), both sides counted with duplex; -1
  // before the first page ended, where the source does not know, and without an engine.
  std::int32_t PagesToCome() const { return FTwain ? FTwain->PagesToCome() : -1; }

 protected:
  ~TPictavo() override;

 private:
  // Keeps the component, and the engine it owns, alive while a call into the engine or an
  // event is on the stack: a handler's Free() waits until the outermost guard ends, and a
  // CloseTwain asked for meanwhile runs then, so the engine's transfer loop never returns
  // into freed memory.
  class TKeepAlive {
   public:
    explicit TKeepAlive(TPictavo& component);
    ~TKeepAlive();
    TKeepAlive(const TKeepAlive&) = delete;
    TKeepAlive& operator=(const TKeepAlive&) = delete;

   private:
    TBusy FBusy;
    TPictavo& FComponent;
  };

  // Tells the engine of a stop that an event handler asked for, when the handler returns.
  class TStopCheck {
   public:
    explicit TStopCheck(TPictavo& component) : FComponent(component) {}
    ~TStopCheck();
    TStopCheck(const TStopCheck&) = delete;
    TStopCheck& operator=(const TStopCheck&) = delete;

   private:
    TPictavo& FComponent;
  };

  // The application asked to close the engine, or to free the component or its owner, while
  // the engine was on the stack: no further event reaches it.
  bool Stopping() const;
  // The descriptors of the settings (component/pictavo_settings.h) name the fields below.
  friend struct TPictavoSettings;
  // A device setting's read and a setting's write, the same for every setting.
  template <class Setting>
  typename Setting::Value ReadSetting(const Setting& setting);
  template <class Setting>
  void WriteSetting(const Setting& setting, typename Setting::Value value);
  // A read-only fact of the source (DeviceOnLine, FeederLoaded, Duplex), asked at any time.
  template <class Value>
  Value AskSource(Value (TTwain::*read)(), Value unanswered);
  void DeliverImage(WPARAM wParam);
  void DeliverTransferReport(UINT message, LPARAM lParam);
  void DeliverPicture(THandle hDIB);
  HWND ParentWindow() const;
  // CountDSs, and the default source's name when asked for.
  int ListSources(std::optional<std::string>* DefaultSource);
  TMessageEvent AppMessageHook() { return TMessageEvent::Of<&TPictavo::ProcessAppMsgs>(this); }

  TOwned<TStringList> FSources;
  THiddenWindow FWindow;
  THandle FParentWnd = 0;
  std::string FManufacturer = "Vardel";
  std::string FProductFamily = "TSolvaneComponents";
  std::string FProductName = "TPictavo";
  // The settings start at their descriptors' defaults (the constructor sets them).
  TBitDepth FBitDepth;
  TBDReduction FBDReduction;
  bool FFastUI;
  TPctBoolean FIndicators;
  TPctLightPath FLightPath;
  TPctOrientation FOrientation;
  TPctPixelFlavor FPixelFlavor;
  TPctPixelType FPixelType;
  TPctUnits FUnits;
  std::int32_t FXRes;
  std::int32_t FYRes;
  TPctTransfer FXferMech;
  TTransferOptions FTransferOptions;
  TPctStripEvent FOnStrip;
  TPctProgressEvent FOnProgress;
  TPctFileEvent FOnFile;
  TPctCompressedPageEvent FOnCompressedPage;
  TPctCompression FCompression;
  TPctBoolean FFeederEnabled;
  TPctBoolean FAutoFeed;
  TPctBoolean FDuplexEnabled;
  TPctPaperSize FPaperSize;
  std::int32_t FBrightness;
  std::int32_t FContrast;
  std::int32_t FThreshold;
  std::int32_t FRotation;
  TNotifyEvent FOnCapture;
  TNotifyEvent FOnCaptureCancel;
  TNotifyEvent FOnCaptureFailure;
  TPctLayoutEvent FOnLayout;
  TPctRawDataEvent FOnRawData;
  char FSourceName[34] = {};
  bool FTheSourceOnly = false;
  bool FSourceNotInstalled = false;  // the last engine's, once it is gone
  std::int16_t FXferCount;
  TOwned<TTwain> FTwain;
  TMessageEvent FOldOnMessage;
  TDsmLibrary FDSMLib;
  // What the last engine told of its acquisition, kept when it goes (CloseTwain).
  TW_UINT16 FLastCondition = TWCC_SUCCESS;
  TPctAcquisitionEnd FAcquisitionEnd = aeNone;
  int FPagesTransferred = 0;
  std::vector<TTwain::TRefusedSetting> FRefusedSettings;
  TPctDataSourceManager FDataSourceManager = dsmDefault;
  int FInUse = 0;              // TKeepAlive guards on the stack
  bool FClosePending = false;  // CloseTwain waits for the last guard

 public:
  // Receives each captured image, in the screen's format (a device bitmap: black and white, or
  // the display's colours), whatever depth the source scanned at; OnRawData gives the page as
  // the source made it. The application reads it and must not free it.
  TOwned<TBitmap> picture;
};

// Writes the packed DIB behind hDIB (as OnRawData hands it over) to a .bmp file, byte for byte
// behind a bitmap file header; the DIB stays the caller's to free. False, with no file left
// under that name, when the handle holds no DIB that fits its block or the file cannot be
// written whole.
bool SaveDibToBmpFile(THandle hDIB, const std::string& fileName);

}  // namespace Pictavo
