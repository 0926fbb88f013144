#pragma once
// The first tab's places and, per platform, which access rows it shows, under which
// captions, and which options it enables.
#include <initializer_list>

#include "configurador/TfmConfiguraEC.h"

inline constexpr const char* kTitulo = "Configurador E-Commerce";
inline constexpr int kLarguraJanela = 870;
inline constexpr int kAlturaJanela = 491;
inline constexpr int kAlturaLinha = 16;
inline constexpr int kLarguraGrupos = 560;
// The access group's rows 1 to 6 and the places beside them.
inline constexpr int kLegendaX = 6, kLegendaW = 112, kEditX = 122, kEditW = 290;
inline constexpr int kPortaLegendaX = 418, kPortaLegendaW = 50, kPortaX = 472, kPortaW = 78;
inline constexpr int kPortaNuvemW = 52;
inline constexpr int kBotaoX = 418, kBotaoW = 132;
// The import group's right-hand column: design place of its controls and captions.
inline constexpr int kColunaImportaX = 360, kDeslocamentoImporta = 22;
inline int LinhaY(int linha) {
  return 22 + 27 * (linha - 1);
}

// What a platform adds to the common layout.
struct LayoutPlataforma {
  const char* nome;
  const char* linha2;  // caption of row 2; nullptr leaves it hidden
  const char* linha3;  // caption of row 3; nullptr leaves it hidden
  int linhaEmpresa;    // 0: hidden
  std::initializer_list<CaixaExporta> exporta;
  const char* botao = nullptr;  // rows 4 and 5 and the button, with this caption
  bool senhaNaLinha2 = false;   // the password edit stands in row 2 (user edit hidden)
  bool porta = false;
  bool ssl = false;
  bool statusOff = false;
  bool botaoStatusOff = false;
  bool esquerda = false;  // import group's right column back at its design place
  bool proxy = false;
  bool tipoCliente = false;
  bool vencBoleto = false;
  bool idPlataforma = false;
};

inline constexpr int kNuvemShop = 21;
extern const LayoutPlataforma kPlataformas[22];
