#pragma once

// The spooler failure texts, free of Qt so that the Windows spooler code checked under wine reads
// the very texts the application shows. ASCII only.
namespace spooler_messages {

inline constexpr char kSinPredeterminada[] = "No se encontro impresora predeterminada";
inline constexpr char kAbrirPrefijo[] = "No se pudo abrir la impresora predeterminada: "; // + printer name
inline constexpr char kIniciarDocumento[] = "No se pudo iniciar documento de impresion";
inline constexpr char kEscribir[] = "Error escribiendo bytes RAW en impresora";

} // namespace spooler_messages
