#pragma once
// TTwain: one application's conversation with the TWAIN Data Source Manager and at most one
// open data source, driven through the TWAIN states by virtual methods that a derived class
// may replace. The engine owns nothing but its records; freeing it closes nothing, so its
// owner calls DCTerminate first.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/framework/classes.h"
#include "protocol/capability_container.h"
#include "protocol/setting_tables.h"
#include "protocol/setting_types.h"
#include "protocol/transfer_records.h"
#include "protocol/twain_memory.h"
#include "protocol/twain_records.h"
#include "twain/acquisition_end.h"
#include "twain/twain_events.h"
#include "twain/twain_state.h"

namespace Pictavo {

// How the memory and file transfers are made, beyond the mechanism (FXferMech).
struct TTransferOptions {
  // Memory transfers: buffers lent as global memory handles (TWMF_HANDLE) rather than
  // pointers; tiles asked for (ICAP_TILES); each page put together as a DIB for WM_TWAIN_IMAGE
  // (without it only the strips go out, and no page is ever held whole).
  bool BufferHandles = false;
  bool Tiles = false;
  bool AssemblePages = true;
  // File transfers: the file each page goes to (see TransferFileName) and its format (TWFF_*).
  std::string FileName;
  TW_UINT16 FileFormat = TWFF_BMP;
};

class TTwain : public TObject {
 public:
  // The parent window, then AppID: Version.MajorNum, MinorNum, Language, Country, Info,
  // ProtocolMajor, ProtocolMinor, SupportedGroups, Manufacturer, ProductFamily, ProductName.
  // Strings longer than a TW_STR32 holds are cut to 33 characters.
  TTwain(THandle ParentWnd, std::uint16_t MajorNum, std::uint16_t MinorNum, std::uint16_t Language,
         std::uint16_t Country, const char* Info, std::uint16_t ProtocolMajor, std::uint16_t ProtocolMinor,
         std::int32_t SupportedGroups, const char* Manufacturer, const char* ProductFamily,
         const char* ProductName);
  std::string_view ClassName() const override { return "TTwain"; }

  // Virtual methods, in slot order.
  virtual bool ProcessDCMessage(MSG& Msg, THandle ParentWnd);
  virtual void DCAcquire(bool ShowUI, THandle NotifyWnd);
  virtual void DCCloseDS();
  virtual bool DCCloseDSM();
  virtual void DCConfigureDS();
  virtual void DCDisableDS();
  virtual bool DCEnableDS(bool ShowUI);
  virtual bool DCOpenDS();
  virtual bool DCOpenDSM();
  virtual TW_UINT16 DCSelectDS();
  virtual void DCTerminate();
  virtual void DCTransferImage(THandle ParentWnd);
  virtual void GetCompleteImage(THandle ParentWnd);
  virtual void ExplainError(THandle OwnerWnd, const char* Context);

  // Listing and the short-lived opening of capability queries.
  int CountDSs(TStringList& List);
  // The same, and the product name of the manager's default source asked in the same manager
  // session (nothing when the manager cannot tell): a program that shows both opens the manager,
  // which lists its devices afresh at each opening, once.
  int CountDSs(TStringList& List, std::optional<std::string>* DefaultSource);
  // Whether the last CountDSs had the manager's whole list: the manager opened, and its walk
  // ended as the list does (TWRC_ENDOFLIST, or the most sources listed). Otherwise the list
  // is what came before a refusal, or empty.
  bool SourcesListed() const { return FSourcesListed; }
  bool DoOpenDS();
  void DoUnOpenDS();

  // Capability access primitives.
  bool GetCapaInteger(std::int32_t Cap, std::int32_t& Value);
  TPctBoolean GetCapaBoolean(std::int32_t Cap);
  bool SetCapaOneValue(std::int32_t Cap, std::int32_t ItemType, std::int32_t Value);

  // Capability properties: the source's current values.
  TPctBoolean DeviceOnLine();
  TPctBoolean Indicators();
  TPctPixelType PixelType();
  TPctUnits units();
  TPctOrientation orientation();
  TPctPixelFlavor PixelFlavor();
  TPctLightPath LightPath();
  TBitDepth BitDepth();
  TBDReduction BDReduction();
  std::int32_t XRes();
  std::int32_t YRes();
  TPctTransfer XFerMech();  // ICAP_XFERMECH as the source has it now
  TPctCompression Compression();  // ICAP_COMPRESSION as the source has it now
  // The document settings: the feeder, both sides, the paper size, the image controls
  // (kImageControlNotSet when the source does not answer).
  TPctBoolean FeederEnabled();
  TPctBoolean AutoFeed();
  TPctBoolean FeederLoaded();  // read only
  TPctDuplex Duplex();         // read only
  TPctBoolean DuplexEnabled();
  TPctPaperSize PaperSize();
  std::int32_t Brightness();
  std::int32_t Contrast();
  std::int32_t Threshold();
  std::int32_t Rotation();
  void SetIndicators(TPctBoolean Value);
  void SetXRes(std::int32_t Value);
  void SetYRes(std::int32_t Value);
  void SetUnits(TPctUnits Value);
  void SetOrientation(TPctOrientation Value);
  void SetPixelFlavor(TPctPixelFlavor Value);

  // A probe: does the source answer a capability query?
  void DCTestDS();

  // What the application learns of the last acquisition. The condition code (TWCC_...) of the
  // last step the manager or the source refused, as DAT_STATUS told it right after the refusal
  // (TWCC_SUCCESS when none was refused since the acquisition began; on the way down after a
  // refusal, the refusal that led there); how the acquisition
  // ended (aeNone while it runs); and how many pages it transferred.
  TW_UINT16 LastConditionCode() const { return FLastCondition; }
  TPctAcquisitionEnd AcquisitionEnd() const { return FAcquisitionEnd; }
  int PagesTransferred() const { return FPagesTransferred; }
  // The settings the source refused since the acquisition began, in the order they were sent,
  // each with the condition it gave.
  struct TRefusedSetting {
    TW_UINT16 Cap = 0;
    TW_UINT16 Condition = TWCC_SUCCESS;
    bool operator==(const TRefusedSetting&) const = default;
  };
  const std::vector<TRefusedSetting>& RefusedSettings() const { return FRefusedSettings; }
  // With FNamedSourceOnly: the last acquisition opened nothing because no installed source
  // carries the name FSourceName holds (the manager's list was walked in the acquisition's own
  // session, so the application needs no session of its own to check the name first).
  bool SourceNotInstalled() const { return FSourceNotInstalled; }
  // The product name of the manager's default source, opening the manager for the question
  // when it is not open; nothing when the manager cannot tell.
  std::optional<std::string> DefaultSourceName();
  // The mechanism the current (or the last) acquisition transfers its pages with: the one
  // FXferMech asked for where the source took it, else xfNative.
  TPctTransfer TransferUsed() const { return FTransferUsed; }
  // The compression the current (or the last) acquisition's memory pages come in: the one
  // FCompression asked for where the source took it, else cpNone (always for the other
  // mechanisms).
  TPctCompression CompressionUsed() const { return FCompressionUsed; }

  // Where the conversation is, as the manager and the source have accepted it (see
  // twain/twain_state.h): 2 once it has ended.
  TTwainState State() const { return FConversation.State(); }
  // What the source said at the end of the last page (MSG_ENDXFER) of the transfer loop: the
  // pages still to come, both sides of a sheet counted with duplex; -1 before the first page
  // ended, and where the source does not know (a feeder that cannot count its sheets). In the
  // handler of a page the page in hand is among them.
  std::int32_t PagesToCome() const { return FPagesToCome; }
  // Ends a running transfer loop after the current page: no further image is asked for, the
  // transfers still pending are reset, and the conversation is closed once the loop has
  // returned. Outside the loop it does nothing.
  void StopAcquisition();
  // Before the engine is freed: DCTerminate, then whatever it could not close (a refused close
  // leaves the flags saying closed while the manager or the source is still open) is closed
  // from where the conversation really is, each step once more, so that no session of this
  // application outlives its engine. Refusals here are not explained again.
  void EndConversation();
  // The memory of the conversation: the manager's memory functions once a TWAIN 2 manager
  // has given them (DAT_ENTRYPOINT after MSG_OPENDSM), global memory otherwise.
  const TTwainMemory& Memory() const { return FMemory; }
  // Does the open source signal by the callback the engine registered (a TWAIN 2 source)?
  bool SourceCallsBack() const { return FCallbackRegistered; }

  // Fields, in declared order.
  TDCIdentity AppID{};
  TDCIdentity SourceID{};
  bool DSMOpen = false;
  bool DSOpen = false;
  bool DSEnabled = false;
  THandle FParentWnd = 0;  // pointer-sized, as the manager reads it from MSG_OPENDSM's pData
  THandle FNotifyWnd = 0;
  bool FOpenedDSM = false;
  bool FSourcesListed = false;
  bool FOpenedDS = false;
  std::int16_t FXferCount = 1;
  TBitDepth FBitDepth = bdDefault;
  TBDReduction FBDReduction = bdrDefault;
  bool FFastUI = true;
  TPctBoolean FIndicators = pctbDefault;
  TPctLightPath FLightPath = lpDefault;
  TPctOrientation FOrientation = orDefault;
  TPctPixelFlavor FPixelFlavor = pfDefault;
  TPctPixelType FPixelType = ptDefault;
  TPctUnits FUnits = pctuDefault;
  std::int32_t FXRes = 0;
  std::int32_t FYRes = 0;
  TPctTransfer FXferMech = xfDefault;
  TTransferOptions FTransferOptions;
  // Memory transfers only: the strips' compression asked for (cpDefault: none asked).
  TPctCompression FCompression = cpDefault;
  // Whether the owner takes a compressed page as its file's bytes (WM_TWAIN_COMPRESSED);
  // otherwise the page is decoded into a DIB for WM_TWAIN_IMAGE, so that an application's
  // OnRawData and OnCapture handlers work whatever compression it asked for (as they do for
  // memory pages), and a compression this build cannot decode is not asked for.
  bool FCompressedPagesTaken = false;
  // The document settings; sent after the settings above (source_configuration.cpp).
  TPctBoolean FFeederEnabled = pctbDefault;
  TPctBoolean FAutoFeed = pctbDefault;
  TPctBoolean FDuplexEnabled = pctbDefault;
  TPctPaperSize FPaperSize = psDefault;
  std::int32_t FBrightness = kImageControlNotSet;  // the source's own
  std::int32_t FContrast = kImageControlNotSet;
  std::int32_t FThreshold = kImageControlNotSet;
  std::int32_t FRotation = kImageControlNotSet;
  // The owning component (a TPictavo), the sender of the layout event. Held as its base class
  // so that the engine needs nothing of the component's declaration.
  TComponent* FOwner = nullptr;
  TPctLayoutEvent FOnLayout;
  char FSourceName[34] = {};
  // Set: a name in FSourceName that no installed source carries fails DCOpenDS, without a box
  // (SourceNotInstalled() tells it), instead of opening the manager's default source. For an
  // application that must not scan from another device than the one its user named.
  bool FNamedSourceOnly = false;

 protected:
  ~TTwain() override = default;  // declares nothing of its own: freeing closes nothing

 private:
  // Every request goes through CallDSM, with AppID as origin; the other two name the
  // destination: the manager itself, or the current source.
  TW_UINT16 CallDSM(PDCIdentity pDest, TW_UINT32 DG, TW_UINT16 DAT, TW_UINT16 MSG, TW_MEMREF pData);
  TW_UINT16 CallManager(TW_UINT16 DAT, TW_UINT16 MSG, TW_MEMREF pData);
  TW_UINT16 CallSource(TW_UINT32 DG, TW_UINT16 DAT, TW_UINT16 MSG, TW_MEMREF pData);
  // Walks the installed sources (MSG_GETFIRST, then MSG_GETNEXT while they succeed); true when
  // the walk reached the end of the list.
  bool WalkSources(const std::function<void(const TDCIdentity&)>& visit);
  // MSG_GETDEFAULT of the open manager.
  std::optional<std::string> AskDefaultSource();
  // One capability query, opening and closing what it needs; the container is freed.
  std::optional<TCapabilityReading> QueryCapability(TW_UINT16 Cap);
  void Notify(UINT Msg, THandle WParam, LPARAM LParam = 0);
  void NotifyProgress(std::int64_t done, std::int64_t total, bool finished = false);
  // ICAP_XFERMECH (and ICAP_TILES, ICAP_COMPRESSION) as the application asked, each sent
  // without a box: a source that refuses scans natively, or uncompressed (FTransferUsed and
  // FCompressionUsed say which).
  void NegotiateTransfer();
  void NegotiateCompression();
  bool SetCapaSilently(TW_UINT16 Cap, TW_UINT16 ItemType, TW_UINT32 Value);
  // One MSG_SET of a one-value container; kNotSent when its block could not be made.
  static constexpr TW_UINT16 kNotSent = 0xFFFF;
  TW_UINT16 SendOneValue(TW_UINT16 Cap, TW_UINT16 ItemType, TW_UINT32 Value);
  // One page of each mechanism but the native one, announced like a native page.
  void GetMemoryImage();
  void GetFileImage();
  // A page of these mechanisms is lost: announced, and counted for AcquisitionEnd; the
  // source's condition is asked where it refused a request.
  void PageFailed(bool sourceRefused);
  // The page's image information: the first page's was asked before the loop.
  bool PageImageInfo(TDCImageInfo& info);
  // What the source's event asks for, whether it came with MSG_PROCESSEVENT or by callback.
  void HandleSourceEvent(TW_UINT16 TWMessage, TW_UINT16 result, THandle ParentWnd);
  // TWAIN 2: the manager's entry point and memory functions, after MSG_OPENDSM.
  void TakeManagerEntryPoint();
  // TWAIN 2: the callback for a DF_DS2 source, after MSG_OPENDS (DAT_CALLBACK2, else DAT_CALLBACK).
  void RegisterSourceCallback();
  void ForgetManager();
  // Leaves states 7 and 6 the way the TWAIN standard does: MSG_ENDXFER, then MSG_RESET while
  // transfers are still pending, each at most once.
  void LeaveTransferStates();
  // The way down after a request of the acquisition failed: transfers ended or reset, the
  // source disabled and closed, the manager closed, each once; then the application is told.
  void AbandonAcquisition();

  // Asks the current source's DAT_STATUS after a refusal the engine does not explain with a
  // box (transfers, events), for LastConditionCode.
  void NoteCondition();
  // The acquisition is over: how, for AcquisitionEnd.
  void EndAcquisition(TPctAcquisitionEnd how);

  TTwainStateModel FConversation;
  TW_UINT16 FLastCondition = TWCC_SUCCESS;
  std::vector<TRefusedSetting> FRefusedSettings;
  TPctAcquisitionEnd FAcquisitionEnd = aeNone;
  bool FSourceNotInstalled = false;
  int FPagesTransferred = 0;
  bool FAcquisitionRuns = false;  // from DCAcquire until the acquisition has ended
  bool FStepRefused = false;      // a disable or close was refused since the last DCTerminate began
  bool FPageLost = false;         // a page of the running transfer loop failed for good
  bool FPageCancelled = false;    // a transfer of the running loop was cancelled
  bool FGoingDown = false;        // inside DCTerminate: a refusal there keeps the condition that led to it
  TPctTransfer FTransferUsed = xfNative;
  TPctCompression FCompressionUsed = cpNone;
  bool FChocolate = true;  // ICAP_PIXELFLAVOR of a compressed acquisition: 0 is black
  std::uint32_t FPageNumber = 0;    // the page being transferred, 1 for the first
  TDCImageInfo FFirstPageInfo{};    // asked once before the loop
  std::int32_t FPagesToCome = -1;
  std::int16_t FPagesAskedFor = -1;  // CAP_XFERCOUNT as this acquisition asked the source; -1: any
  bool FInTransferLoop = false;  // DCTransferImage's loop is on the stack
  bool FStopRequested = false;   // end the loop after the current page
  bool FLoopBroken = false;      // a request inside the loop failed: the acquisition is lost
  bool FCloseRequested = false;  // the source asked to be closed while the loop ran
  int FEventFailures = 0;        // MSG_PROCESSEVENT failures in a row
  TTwainMemory FMemory;          // global memory until a TWAIN 2 manager gives its functions
  bool FCallbackRegistered = false;
};

using PTwain = TTwain*;

// The file a file transfer's page `page` goes to: the pattern with its first "%d" replaced by
// the page number (1 for the acquisition's first page); without one, every page the same file.
std::string TransferFileName(const std::string& pattern, std::uint32_t page);

}  // namespace Pictavo
