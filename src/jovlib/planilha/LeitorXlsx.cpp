// .xlsx: a zip of XML parts. The first sheet of the workbook is found through the
// workbook's relationships; texts come from the shared strings or inline; a number is a
// date when its cell style has a date format.
#include <zip.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <pugixml.hpp>
#include <set>
#include <string_view>

#include "jovlib/planilha/Planilha.h"
#include "rtl/Strings.h"

namespace planilha {

namespace {

struct FechaZip {
  void operator()(zip_t* z) const { zip_discard(z); }
};
using Zip = std::unique_ptr<zip_t, FechaZip>;

struct FechaArquivoZip {
  void operator()(zip_file_t* f) const { zip_fclose(f); }
};

// The bytes of a part; false when the zip does not hold it. Whatever size the zip
// declares, no more than kMaxBytesParte bytes are inflated.
bool LeParte(zip_t* zip, const std::string& nome, std::string& conteudo) {
  zip_stat_t info;
  zip_stat_init(&info);
  if (zip_stat(zip, nome.c_str(), ZIP_FL_ENC_GUESS, &info) != 0) return false;
  std::unique_ptr<zip_file_t, FechaArquivoZip> f(zip_fopen(zip, nome.c_str(), 0));
  if (!f) throw ErroPlanilha("Parte ilegível da planilha: " + nome);
  conteudo.clear();
  if (info.valid & ZIP_STAT_SIZE) conteudo.reserve(std::min<zip_uint64_t>(info.size, 1u << 20));
  char bloco[1 << 16];
  for (;;) {
    zip_int64_t lidos = zip_fread(f.get(), bloco, sizeof bloco);
    if (lidos < 0) throw ErroPlanilha("Parte ilegível da planilha: " + nome);
    if (lidos == 0) return true;
    if (conteudo.size() + static_cast<size_t>(lidos) > kMaxBytesParte)
      throw ErroPlanilha("A parte " + nome + " da planilha passa de " +
                         std::to_string(kMaxBytesParte >> 20) + " MiB");
    conteudo.append(bloco, static_cast<size_t>(lidos));
  }
}

pugi::xml_document Xml(zip_t* zip, const std::string& nome, bool obrigatoria) {
  pugi::xml_document doc;
  std::string conteudo;
  if (!LeParte(zip, nome, conteudo)) {
    if (obrigatoria) throw ErroPlanilha("A planilha não tem a parte " + nome);
    return doc;
  }
  if (!doc.load_buffer(conteudo.data(), conteudo.size()))
    throw ErroPlanilha("XML inválido na parte " + nome + " da planilha");
  return doc;
}

// Element names may carry a namespace prefix; compare the local part.
std::string_view Local(const pugi::xml_node& n) {
  std::string_view nome = n.name();
  auto dois = nome.find(':');
  return dois == std::string_view::npos ? nome : nome.substr(dois + 1);
}

pugi::xml_node Filho(const pugi::xml_node& pai, std::string_view nome) {
  for (pugi::xml_node n : pai.children())
    if (Local(n) == nome) return n;
  return {};
}

// The text of a string item: every <t> of it, rich-text runs included, phonetic runs not.
std::string TextoItem(const pugi::xml_node& item) {
  std::string texto;
  for (pugi::xml_node n : item.children()) {
    if (Local(n) == "t")
      texto += n.text().get();
    else if (Local(n) == "r")
      texto += Filho(n, "t").text().get();
  }
  return texto;
}

std::vector<std::string> TextosCompartilhados(zip_t* zip) {
  std::vector<std::string> textos;
  pugi::xml_document doc = Xml(zip, "xl/sharedStrings.xml", false);
  for (pugi::xml_node si : doc.document_element().children())
    if (Local(si) == "si") textos.push_back(TextoItem(si));
  return textos;
}

// A format code shows a date or time when it holds d, m, y, h or s outside quoted text,
// brackets (colours, locales) and escapes.
bool FormatoDeData(std::string_view codigo) {
  bool aspas = false, colchete = false;
  for (size_t i = 0; i < codigo.size(); ++i) {
    char c = codigo[i];
    if (aspas) {
      aspas = c != '"';
      continue;
    }
    if (colchete) {
      colchete = c != ']';
      continue;
    }
    if (c == '"')
      aspas = true;
    else if (c == '[')
      colchete = true;
    else if (c == '\\' || c == '_' || c == '*')
      ++i;
    else if (std::string_view("dmyhsDMYHS").find(c) != std::string_view::npos)
      return true;
  }
  return false;
}

bool FormatoPadraoDeData(int id) {
  return (id >= 14 && id <= 22) || (id >= 27 && id <= 36) || (id >= 45 && id <= 47) ||
         (id >= 50 && id <= 58);
}

// For each cell style (index of cellXfs): whether it formats a date.
std::vector<bool> EstilosDeData(zip_t* zip) {
  std::vector<bool> datas;
  pugi::xml_document doc = Xml(zip, "xl/styles.xml", false);
  pugi::xml_node raiz = doc.document_element();
  std::set<int> codigosData;
  for (pugi::xml_node f : Filho(raiz, "numFmts").children())
    if (FormatoDeData(f.attribute("formatCode").value()))
      codigosData.insert(f.attribute("numFmtId").as_int());
  for (pugi::xml_node xf : Filho(raiz, "cellXfs").children()) {
    int id = xf.attribute("numFmtId").as_int();
    datas.push_back(FormatoPadraoDeData(id) || codigosData.count(id) > 0);
  }
  return datas;
}

// The part of the workbook's first sheet, and whether the workbook counts from 1904.
std::string PrimeiraFolha(zip_t* zip, bool& data1904) {
  pugi::xml_document livro = Xml(zip, "xl/workbook.xml", true);
  pugi::xml_node raiz = livro.document_element();
  data1904 = Filho(raiz, "workbookPr").attribute("date1904").as_bool();
  pugi::xml_node folha = Filho(Filho(raiz, "sheets"), "sheet");
  if (!folha) throw ErroPlanilha("A planilha não tem folhas");
  std::string id;
  for (pugi::xml_attribute a : folha.attributes()) {
    std::string_view nome = a.name();
    if (nome == "r:id" || (nome.size() > 3 && nome.substr(nome.size() - 3) == ":id"))
      id = a.value();
  }
  pugi::xml_document rels = Xml(zip, "xl/_rels/workbook.xml.rels", true);
  for (pugi::xml_node r : rels.document_element().children()) {
    if (id != r.attribute("Id").value()) continue;
    std::string alvo = r.attribute("Target").value();
    if (!alvo.empty() && alvo[0] == '/') return alvo.substr(1);
    return "xl/" + alvo;
  }
  throw ErroPlanilha("A planilha não indica a parte da sua primeira folha");
}

// "BC12" gives row 12 and column 55; false when the text is no reference. Numbers past
// the sheet's bounds stop one above them (the sheet refuses them).
bool Referencia(std::string_view ref, int& linha, int& coluna) {
  size_t i = 0;
  coluna = 0;
  for (; i < ref.size() && std::isalpha(static_cast<unsigned char>(ref[i])); ++i)
    coluna = std::min(kMaxColunas + 1,
                      coluna * 26 + (std::toupper(static_cast<unsigned char>(ref[i])) - 'A' + 1));
  if (i == 0 || i == ref.size()) return false;
  linha = 0;
  for (; i < ref.size(); ++i) {
    if (!std::isdigit(static_cast<unsigned char>(ref[i]))) return false;
    linha = std::min(kMaxLinhas + 1, linha * 10 + (ref[i] - '0'));
  }
  return linha > 0;
}

// A row's number: its "r" attribute, else the one after the previous row.
int NumeroLinha(const pugi::xml_node& row, int anterior) {
  pugi::xml_attribute r = row.attribute("r");
  if (!r) return anterior + 1;
  long long n = r.as_llong();
  if (n < 1 || n > kMaxLinhas)
    throw ErroPlanilha("Linha fora dos limites de uma planilha: " + std::string(r.value()));
  return static_cast<int>(n);
}

struct Contexto {
  std::vector<std::string> textos;
  std::vector<bool> datas;
  bool data1904 = false;
};

Celula LeCelula(const pugi::xml_node& c, const Contexto& ctx) {
  std::string_view tipo = c.attribute("t").value();
  const char* v = Filho(c, "v").text().get();
  if (tipo == "inlineStr") return Celula::DeTexto(TextoItem(Filho(c, "is")));
  if (tipo == "s") {
    size_t i = static_cast<size_t>(std::atoll(v));
    if (*v == '\0' || i >= ctx.textos.size()) throw ErroPlanilha("Texto compartilhado inexistente");
    return Celula::DeTexto(ctx.textos[i]);
  }
  if (tipo == "str" || tipo == "e") return Celula::DeTexto(v);
  if (tipo == "b") return Celula::DeTexto(std::string_view(v) == "1" ? "True" : "False");
  if (*v == '\0') return {};
  char* fim = nullptr;
  double n = std::strtod(v, &fim);
  if (*fim != '\0') return Celula::DeTexto(v);
  size_t estilo = c.attribute("s").as_uint();
  if (estilo < ctx.datas.size() && ctx.datas[estilo])
    return Celula::DeData(ctx.data1904 ? n + 1462 : n);
  return Celula::DeNumero(n);
}

}  // namespace

namespace {

Planilha LeFolha(zip_t* zip) {
  Contexto ctx;
  std::string parte = PrimeiraFolha(zip, ctx.data1904);
  ctx.textos = TextosCompartilhados(zip);
  ctx.datas = EstilosDeData(zip);
  pugi::xml_document folha = Xml(zip, parte, true);
  std::vector<CelulaPosicionada> celulas;
  int linha = 0;
  for (pugi::xml_node r : Filho(folha.document_element(), "sheetData").children()) {
    if (Local(r) != "row") continue;
    linha = NumeroLinha(r, linha);
    int coluna = 0;
    for (pugi::xml_node c : r.children()) {
      if (Local(c) != "c") continue;
      int l = 0, col = 0;
      if (Referencia(c.attribute("r").value(), l, col))
        coluna = col;
      else
        ++coluna;
      Celula celula = LeCelula(c, ctx);
      if (!celula.Vazia()) celulas.push_back({linha, coluna, std::move(celula)});
    }
  }
  return Planilha(celulas);
}

}  // namespace

Planilha LeXlsx(const std::string& arquivo) {
  int erro = 0;
  Zip zip(zip_open(arquivo.c_str(), ZIP_RDONLY, &erro));
  if (!zip) throw ErroPlanilha("Não foi possível abrir a planilha " + arquivo);
  try {
    return LeFolha(zip.get());
  } catch (const ErroPlanilha& e) {
    throw ErroPlanilha(std::string(e.what()) + " em " + arquivo);
  }
}

}  // namespace planilha
