#pragma once

// The kind of a transient message: it decides the message's accent.
enum class MessageKind { Info, Success, Error };
