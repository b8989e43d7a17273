#pragma once
// How our Data Source Manager (libtwain_32.so) and a data source talk to each other.
//
// A source is one function with TWAIN 2's DS_Entry signature: built into the manager (see
// builtin_sources.cpp) or exported as "DS_Entry" by a shared object in the sources directory.
//
// A module that offers several sources (one per device of a scanner library, say) exports
// "DS_MultiEntry" instead, with DSM_Entry's signature (pOrigin, pDest, DG, DAT, MSG, pData):
//   - the manager lists its sources with DG_CONTROL / DAT_IDENTITY / MSG_GETFIRST, then
//     MSG_GETNEXT until TWRC_ENDOFLIST, pOrigin and pDest null, pData a TDCIdentity the module
//     fills in (as MSG_GET below; at most 256 are taken). TWRC_ENDOFLIST at
//     MSG_GETFIRST means that it offers none, which is no fault. Asked once per manager session.
//   - every other triplet is the same as for DS_Entry, and pDest names the source it is for:
//     the source's identity with the Id the manager assigned (ProductName as the module listed
//     it), from DAT_ENTRYPOINT / MSG_SET before MSG_OPENDS on. The module keys its open sources
//     on pDest->Id: one application may have two of its sources open at once.
//   A module exporting both entries is taken as a multi-source one.
//
// Manager -> source:
//   1. DG_CONTROL / DAT_IDENTITY / MSG_GET, pOrigin null, pData a TDCIdentity: the source fills
//      in who it is (ProductName must be unique and not empty). Asked when the first
//      application opens the manager, the list being made afresh for each such session.
//   2. DG_CONTROL / DAT_ENTRYPOINT / MSG_SET, pOrigin the application, pData a TDCEntryPoint:
//      sent before every MSG_OPENDS, so that the source can call back (see below). Its
//      DSM_Entry is this session's own: keep it with the source it was sent for (for
//      DS_MultiEntry, the one pDest names), and take the new one at each MSG_SET.
//   3. DG_CONTROL / DAT_IDENTITY / MSG_OPENDS, pOrigin the application, pData the source's
//      identity with the Id the manager assigned. The source keeps both identities.
//   4. Every triplet the application addresses to the source, pOrigin the application, in the
//      states where TWAIN allows it. The manager itself refuses, with TWRC_FAILURE and
//      TWCC_SEQERROR, the ones sent out of sequence (see protocol/triplet_states.h), so a source
//      sees only triplets valid in its state; it still answers TWRC_FAILURE for what it does
//      not support, and its own DAT_STATUS.
//   5. DG_CONTROL / DAT_IDENTITY / MSG_CLOSEDS, pOrigin the application, in state 4. A source
//      the application leaves open keeps its module loaded until the process ends.
//   DG_CONTROL / DAT_EVENT / MSG_PROCESSEVENT reaches the source only for messages that are not
//   the manager's own (the event message it posts); the source answers TWRC_NOTDSEVENT for messages
//   that are not its own.
//
// Source -> manager (through TDCEntryPoint::DSM_Entry, and only through it):
//   pOrigin the source's identity (the one received with MSG_OPENDS), pDest the application's
//   identity, DG_CONTROL / DAT_NULL / MSG_XFERREADY, MSG_CLOSEDSREQ or MSG_CLOSEDSOK, pData
//   null. Each open source gets an entry point of its own, and the manager hears a call through
//   it only as that source, with the Id it was opened with: a source cannot speak for another,
//   and a call through the library's exported DSM_Entry is always an application's (DAT_NULL
//   from an application is refused). The manager answers TWRC_SUCCESS, or TWRC_FAILURE when
//   the identities do not name this session or the event does not fit the source's state
//   (MSG_XFERREADY only while enabled, state 5, and once until handed over; the others in
//   states 5 to 7). A refused call changes nothing. An event reported during MSG_ENABLEDS
//   counts once the source is enabled. The manager posts its event message to the
//   application's window (the parent handle of MSG_OPENDSM; without one, the queue of the
//   thread that opened the manager), one per event, and hands the event over in
//   TDCEvent::TWMessage when the application offers that message with MSG_PROCESSEVENT,
//   answering TWRC_DSEVENT. Every other message stays the application's: the event never rides
//   on it (a message that was lost, in a message box's loop say, is posted again). A source
//   may call back from inside a triplet the manager passed to it (e.g. during MSG_ENABLEDS).
//   The memory functions allocate, free, lock and unlock Win32 global memory (GHND blocks).
//
// The manager tracks each source's state (4 open, 5 enabled, 6 transfer ready, 7 transferring)
// as the application knows it, from the triplets and their results:
//   MSG_ENABLEDS / MSG_ENABLEDSUIONLY SUCCESS 4 -> 5, MSG_DISABLEDS SUCCESS 5 -> 4,
//   MSG_XFERREADY 5 -> 6 when it is handed over to the application (not when the source
//   reports it), DAT_IMAGENATIVEXFER XFERDONE or CANCEL 6 -> 7,
//   DAT_PENDINGXFERS MSG_ENDXFER SUCCESS -> 6 while Count > 0, else 5, MSG_RESET SUCCESS -> 5.
// An application that disables its source before it was handed a reported MSG_XFERREADY
// (closing right after enabling) never learnt of the transfer: the manager sends the source
// DAT_PENDINGXFERS / MSG_RESET first, taking it back to state 5, where MSG_DISABLEDS is valid.

#include "protocol/twain_records.h"

namespace Pictavo {

using TDSEntryProc = TW_UINT16(TWAIN_CALL*)(PDCIdentity pOrigin, TW_UINT32 DG, TW_UINT16 DAT, TW_UINT16 MSG,
                                           TW_MEMREF pData);

}  // namespace Pictavo
