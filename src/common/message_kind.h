#pragma once

// The kind of a transient message: it decides the message's icon and accent.
enum class MessageKind { Info, Success, Error };

// What a transient message stands on: the panel colour (`cardStrong`, every message unless a page
// asks otherwise) or a red surface for the failures of pages that mark them so.
enum class MessageStyle { Panel, Alert };
