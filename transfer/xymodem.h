// The X/Ymodem engine: Xmodem (checksum, CRC, 1K) for one file and Ymodem
// batches in both directions over a byte link, reporting through the
// link's events.  A Ymodem upload whose receiver answers with a Zmodem
// header goes on as Zmodem (transfer/xymodem_zsender.h).
#pragma once

#include <string>

#include "transfer/transfer_events.h"

class ByteLink;

enum class XYVariant { XmodemChecksum, XmodemCrc, Xmodem1k, Ymodem };

// Receives into `path`: the file to create for the Xmodem variants, the
// directory of the batch for Ymodem.  Complete when every file arrived
// whole; a file cut short stays with what it holds.
TransferResult XYReceive(ByteLink& link, XYVariant variant, const std::string& path);

// Sends the files of `list` (names separated by blanks, double quotes
// group a name with blanks).  Complete when every file was sent; Failed as
// well when some file of the list could not be opened and the others went.
TransferResult XYSend(ByteLink& link, XYVariant variant, const std::string& list);
