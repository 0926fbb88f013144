// .xlsx: a zip of XML parts. The first sheet of the workbook is found through the
// workbook's relationships; texts come from the shared strings or inline; a number is a
// date when its cell style has a date format. Each part is inflated and parsed as a
// stream (expat): a read holds only what it keeps, counted with the parser's own memory.
#include <expat.h>
#include <zip.h>

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <exception>
#include <memory>
#include <new>
#include <optional>
#include <string_view>
#include <utility>

#include "jovlib/planilha/Memoria.h"
#include "jovlib/planilha/Planilha.h"

namespace planilha {

namespace {

struct FechaZip {
  void operator()(zip_t* z) const { zip_discard(z); }
};
using Zip = std::unique_ptr<zip_t, FechaZip>;

struct FechaArquivoZip {
  void operator()(zip_file_t* f) const { zip_fclose(f); }
};

// The parser's memory is counted in the read's MemoriaLida. expat's allocator takes no
// context, so the read under way on this thread is kept here while a parser lives.
thread_local MemoriaLida* memoriaDoParser = nullptr;

struct alignas(std::max_align_t) Bloco {
  size_t tamanho;
};

void* Aloca(size_t n) {
  if (!memoriaDoParser->Reserva(n)) return nullptr;
  auto* b = static_cast<Bloco*>(std::malloc(sizeof(Bloco) + n));
  if (!b) {
    memoriaDoParser->Devolve(n);
    return nullptr;
  }
  b->tamanho = n;
  return b + 1;
}

void Libera(void* p) {
  if (!p) return;
  Bloco* b = static_cast<Bloco*>(p) - 1;
  memoriaDoParser->Devolve(b->tamanho);
  std::free(b);
}

void* Realoca(void* p, size_t n) {
  if (!p) return Aloca(n);
  Bloco* b = static_cast<Bloco*>(p) - 1;
  const size_t antes = b->tamanho;
  if (n > antes && !memoriaDoParser->Reserva(n - antes)) return nullptr;
  auto* novo = static_cast<Bloco*>(std::realloc(b, sizeof(Bloco) + n));
  if (!novo) {
    if (n > antes) memoriaDoParser->Devolve(n - antes);
    return nullptr;
  }
  if (n < antes) memoriaDoParser->Devolve(antes - n);
  novo->tamanho = n;
  return novo + 1;
}

const XML_Memory_Handling_Suite kMemoriaDoParser = {Aloca, Realoca, Libera};

// Element names may carry a namespace prefix; compare the local part.
std::string_view Local(std::string_view nome) {
  auto dois = nome.find(':');
  return dois == std::string_view::npos ? nome : nome.substr(dois + 1);
}

// An attribute of expat's list (name, value, ..., null): nullptr when absent.
const char* Atributo(const char** atributos, std::string_view nome) {
  for (; *atributos; atributos += 2)
    if (nome == atributos[0]) return atributos[1];
  return nullptr;
}

std::string_view Valor(const char** atributos, std::string_view nome) {
  const char* v = Atributo(atributos, nome);
  return v ? v : "";
}

long long Inteiro(std::string_view texto) {
  return std::strtoll(std::string(texto).c_str(), nullptr, 10);
}

// What a part's elements tell, in document order; `nivel` is 1 for the root element.
class LeitorXml {
 public:
  virtual ~LeitorXml() = default;
  virtual void Abre(std::string_view nome, const char** atributos, int nivel) = 0;
  virtual void Texto(std::string_view, int) {}
  virtual void Fecha(std::string_view, int) {}
};

// One part through expat. An exception of the reader stops the parser and is raised
// again when the parser returns.
class Parser {
 public:
  Parser(LeitorXml& leitor, MemoriaLida& memoria, const std::string& parte)
      : leitor_(leitor), memoria_(memoria), parte_(parte) {
    anterior_ = std::exchange(memoriaDoParser, &memoria);
    p_ = XML_ParserCreate_MM(nullptr, &kMemoriaDoParser, nullptr);
    if (!p_) {
      memoriaDoParser = anterior_;
      memoria.Recusa();
    }
    XML_SetUserData(p_, this);
    XML_SetElementHandler(p_, Abre, Fecha);
    XML_SetCharacterDataHandler(p_, Texto);
  }
  ~Parser() {
    XML_ParserFree(p_);
    memoriaDoParser = anterior_;
  }
  Parser(const Parser&) = delete;
  Parser& operator=(const Parser&) = delete;

  void Alimenta(const char* dados, size_t tamanho, bool fim) {
    if (XML_Parse(p_, dados, static_cast<int>(tamanho), fim) == XML_STATUS_OK) return;
    if (erro_) std::rethrow_exception(erro_);
    if (XML_GetErrorCode(p_) == XML_ERROR_NO_MEMORY) memoria_.Recusa();
    throw ErroPlanilha("XML inválido na parte " + parte_ + " da planilha");
  }

 private:
  template <class F>
  void Chama(F f) {
    if (erro_) return;
    try {
      f();
    } catch (...) {
      erro_ = std::current_exception();
      XML_StopParser(p_, XML_FALSE);
    }
  }
  static void XMLCALL Abre(void* dados, const XML_Char* nome, const XML_Char** atributos) {
    auto* p = static_cast<Parser*>(dados);
    const int nivel = ++p->nivel_;
    p->Chama([&] { p->leitor_.Abre(Local(nome), atributos, nivel); });
  }
  static void XMLCALL Fecha(void* dados, const XML_Char* nome) {
    auto* p = static_cast<Parser*>(dados);
    const int nivel = p->nivel_--;
    p->Chama([&] { p->leitor_.Fecha(Local(nome), nivel); });
  }
  static void XMLCALL Texto(void* dados, const XML_Char* texto, int tamanho) {
    auto* p = static_cast<Parser*>(dados);
    p->Chama([&] { p->leitor_.Texto({texto, static_cast<size_t>(tamanho)}, p->nivel_); });
  }

  LeitorXml& leitor_;
  MemoriaLida& memoria_;
  const std::string& parte_;
  MemoriaLida* anterior_ = nullptr;
  XML_Parser p_ = nullptr;
  int nivel_ = 0;
  std::exception_ptr erro_;
};

// Parses a part as it inflates; false when the zip does not hold it. Whatever size the
// zip declares, no more than kMaxBytesParte bytes are inflated.
bool LeParte(zip_t* zip, const std::string& nome, LeitorXml& leitor, MemoriaLida& memoria) {
  zip_stat_t info;
  zip_stat_init(&info);
  if (zip_stat(zip, nome.c_str(), ZIP_FL_ENC_GUESS, &info) != 0) return false;
  std::unique_ptr<zip_file_t, FechaArquivoZip> f(zip_fopen(zip, nome.c_str(), 0));
  if (!f) throw ErroPlanilha("Parte ilegível da planilha: " + nome);
  memoria.Descreve("A parte " + nome + " da planilha");
  Parser parser(leitor, memoria, nome);
  char bloco[1 << 16];
  for (size_t total = 0;;) {
    zip_int64_t lidos = zip_fread(f.get(), bloco, sizeof bloco);
    if (lidos < 0) throw ErroPlanilha("Parte ilegível da planilha: " + nome);
    total += static_cast<size_t>(lidos);
    if (total > kMaxBytesParte)
      throw ErroPlanilha("A parte " + nome + " da planilha passa de " +
                         std::to_string(kMaxBytesParte >> 20) + " MiB");
    parser.Alimenta(bloco, static_cast<size_t>(lidos), lidos == 0);
    if (lidos == 0) return true;
  }
}

void LeParte(zip_t* zip, const std::string& nome, bool obrigatoria, LeitorXml& leitor,
             MemoriaLida& memoria) {
  if (!LeParte(zip, nome, leitor, memoria) && obrigatoria)
    throw ErroPlanilha("A planilha não tem a parte " + nome);
}

// The text of a string item (<si>, <is>) opened at some level: every <t> of it and of its
// rich-text runs (<r>), not of its phonetic runs.
class TextoItem {
 public:
  explicit TextoItem(const MemoriaLida& memoria) : memoria_(memoria) {}
  void Inicia(int nivel) {
    nivelItem_ = nivel;
    texto_.clear();
  }
  void Abre(std::string_view nome, int nivel) {
    if (nivelItem_ == 0) return;
    if (nivel == nivelItem_ + 1) emRun_ = nome == "r";
    if (nome == "t" && (nivel == nivelItem_ + 1 || (nivel == nivelItem_ + 2 && emRun_)))
      nivelT_ = nivel;
  }
  void Texto(std::string_view texto, int nivel) {
    if (nivelT_ == 0 || nivel != nivelT_) return;
    memoria_.Confere(texto_.size() + texto.size());
    texto_ += texto;
  }
  void Fecha(int nivel) {
    if (nivel == nivelT_) nivelT_ = 0;
    if (nivel == nivelItem_ + 1) emRun_ = false;
  }
  std::string Termina() {
    nivelItem_ = nivelT_ = 0;
    return std::move(texto_);
  }

 private:
  const MemoriaLida& memoria_;
  std::string texto_;
  int nivelItem_ = 0, nivelT_ = 0;
  bool emRun_ = false;
};

// xl/sharedStrings.xml: the text of each <si>.
class TextosXml : public LeitorXml {
 public:
  TextosXml(MemoriaLida& memoria, std::vector<std::string>& textos)
      : memoria_(memoria), textos_(textos), item_(memoria) {}
  void Abre(std::string_view nome, const char**, int nivel) override {
    if (nivel == 2 && nome == "si")
      item_.Inicia(nivel);
    else
      item_.Abre(nome, nivel);
  }
  void Texto(std::string_view texto, int nivel) override { item_.Texto(texto, nivel); }
  void Fecha(std::string_view nome, int nivel) override {
    if (nivel == 2 && nome == "si")
      memoria_.Acrescenta(textos_, item_.Termina());
    else
      item_.Fecha(nivel);
  }

 private:
  MemoriaLida& memoria_;
  std::vector<std::string>& textos_;
  TextoItem item_;
};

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

// xl/styles.xml: the number format of each cell style (cellXfs) and which custom
// formats (numFmts) show a date.
struct Estilos {
  std::vector<int> formatos, codigosData;

  bool Data(size_t estilo) const {
    if (estilo >= formatos.size()) return false;
    const int id = formatos[estilo];
    return FormatoPadraoDeData(id) ||
           std::binary_search(codigosData.begin(), codigosData.end(), id);
  }
};

class EstilosXml : public LeitorXml {
 public:
  EstilosXml(MemoriaLida& memoria, Estilos& estilos) : memoria_(memoria), estilos_(estilos) {}
  void Abre(std::string_view nome, const char** atributos, int nivel) override {
    if (nivel == 2) secao_ = nome;
    if (nivel != 3) return;
    const int id = static_cast<int>(Inteiro(Valor(atributos, "numFmtId")));
    if (secao_ == "numFmts" && FormatoDeData(Valor(atributos, "formatCode")))
      memoria_.Acrescenta(estilos_.codigosData, id, 0);
    else if (secao_ == "cellXfs")
      memoria_.Acrescenta(estilos_.formatos, id, 0);
  }
  void Fecha(std::string_view, int nivel) override {
    if (nivel == 2) secao_.clear();
  }

 private:
  MemoriaLida& memoria_;
  Estilos& estilos_;
  std::string secao_;
};

// A truth value as the spreadsheet programs write it ("1", "true").
bool Verdade(std::string_view v) {
  return !v.empty() && std::string_view("1tTyY").find(v[0]) != std::string_view::npos;
}

// xl/workbook.xml: whether it counts from 1904, and the relationship of its first sheet.
class LivroXml : public LeitorXml {
 public:
  void Abre(std::string_view nome, const char** atributos, int nivel) override {
    if (nivel == 2 && nome == "workbookPr") data1904 = Verdade(Valor(atributos, "date1904"));
    if (nivel == 2) emFolhas_ = nome == "sheets";
    if (nivel != 3 || !emFolhas_ || nome != "sheet" || id) return;
    id.emplace();
    for (const char** a = atributos; *a; a += 2) {
      std::string_view n = a[0];
      if (n == "r:id" || (n.size() > 3 && n.substr(n.size() - 3) == ":id")) *id = a[1];
    }
  }

  bool data1904 = false;
  std::optional<std::string> id;

 private:
  bool emFolhas_ = false;
};

// xl/_rels/workbook.xml.rels: the target of one relationship.
class RelacoesXml : public LeitorXml {
 public:
  explicit RelacoesXml(std::string id) : id_(std::move(id)) {}
  void Abre(std::string_view, const char** atributos, int nivel) override {
    if (nivel == 2 && !alvo && Valor(atributos, "Id") == id_) alvo = Valor(atributos, "Target");
  }

  std::optional<std::string> alvo;

 private:
  std::string id_;
};

// The part of the workbook's first sheet, and whether the workbook counts from 1904.
std::string PrimeiraFolha(zip_t* zip, MemoriaLida& memoria, bool& data1904) {
  LivroXml livro;
  LeParte(zip, "xl/workbook.xml", true, livro, memoria);
  data1904 = livro.data1904;
  if (!livro.id) throw ErroPlanilha("A planilha não tem folhas");
  RelacoesXml rels(*livro.id);
  LeParte(zip, "xl/_rels/workbook.xml.rels", true, rels, memoria);
  if (!rels.alvo) throw ErroPlanilha("A planilha não indica a parte da sua primeira folha");
  const std::string& alvo = *rels.alvo;
  if (!alvo.empty() && alvo[0] == '/') return alvo.substr(1);
  return "xl/" + alvo;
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
int NumeroLinha(const char** atributos, int anterior) {
  const char* r = Atributo(atributos, "r");
  if (!r) return anterior + 1;
  long long n = Inteiro(r);
  if (n < 1 || n > kMaxLinhas)
    throw ErroPlanilha("Linha fora dos limites de uma planilha: " + std::string(r));
  return static_cast<int>(n);
}

struct Contexto {
  std::vector<std::string> textos;
  Estilos estilos;
  bool data1904 = false;
};

// A cell from its type ("t"), style ("s"), the text of its <v> and of its <is>.
Celula LeCelula(std::string_view tipo, size_t estilo, const std::string& valor,
                std::string textoEmLinha, const Contexto& ctx) {
  const char* v = valor.c_str();
  if (tipo == "inlineStr") return Celula::DeTexto(std::move(textoEmLinha));
  if (tipo == "s") {
    size_t i = static_cast<size_t>(std::atoll(v));
    if (*v == '\0' || i >= ctx.textos.size()) throw ErroPlanilha("Texto compartilhado inexistente");
    return Celula::DeTexto(ctx.textos[i]);
  }
  if (tipo == "str" || tipo == "e") return Celula::DeTexto(valor);
  if (tipo == "b") return Celula::DeTexto(valor == "1" ? "True" : "False");
  if (*v == '\0') return {};
  char* fim = nullptr;
  double n = std::strtod(v, &fim);
  if (*fim != '\0') return Celula::DeTexto(valor);
  if (ctx.estilos.Data(estilo)) return Celula::DeData(ctx.data1904 ? n + 1462 : n);
  return Celula::DeNumero(n);
}

// The sheet: <sheetData>'s rows (level 3) and their cells (level 4), each with its first
// <v> and its <is> (level 5).
class FolhaXml : public LeitorXml {
 public:
  FolhaXml(const Contexto& ctx, MemoriaLida& memoria)
      : ctx_(ctx), memoria_(memoria), emLinha_(memoria) {}

  void Abre(std::string_view nome, const char** atributos, int nivel) override {
    if (nivel == 2) emDados_ = nome == "sheetData";
    if (!emDados_) return;
    if (nivel == 3 && (emRow_ = nome == "row")) {
      linha_ = NumeroLinha(atributos, linha_);
      coluna_ = 0;
    } else if (nivel == 4 && emRow_ && (emCelula_ = nome == "c")) {
      AbreCelula(atributos);
    } else if (nivel == 5 && emCelula_ && nome == "v" && !temValor_) {
      lendoValor_ = temValor_ = true;
    } else if (nivel == 5 && emCelula_ && nome == "is" && !temEmLinha_) {
      temEmLinha_ = lendoEmLinha_ = true;
      emLinha_.Inicia(nivel);
    } else {
      emLinha_.Abre(nome, nivel);
    }
  }
  void Texto(std::string_view texto, int nivel) override {
    if (lendoValor_ && nivel == 5) {
      memoria_.Confere(valor_.size() + texto.size());
      valor_ += texto;
    }
    emLinha_.Texto(texto, nivel);
  }
  void Fecha(std::string_view, int nivel) override {
    if (nivel == 5) {
      if (lendoEmLinha_) textoEmLinha_ = emLinha_.Termina();
      lendoValor_ = lendoEmLinha_ = false;
    } else if (nivel == 4 && emCelula_) {
      FechaCelula();
    } else if (nivel == 3) {
      emRow_ = false;
    } else {
      emLinha_.Fecha(nivel);
    }
  }

  std::vector<CelulaPosicionada> celulas;

 private:
  void AbreCelula(const char** atributos) {
    int l = 0, col = 0;
    if (Referencia(Valor(atributos, "r"), l, col))
      coluna_ = col;
    else
      ++coluna_;
    tipo_ = Valor(atributos, "t");
    const long long s = Inteiro(Valor(atributos, "s"));
    estilo_ = s < 0 ? 0 : static_cast<size_t>(s);
    valor_.clear();
    textoEmLinha_.clear();
    temValor_ = temEmLinha_ = false;
  }
  void FechaCelula() {
    emCelula_ = false;
    Celula celula = LeCelula(tipo_, estilo_, valor_, std::move(textoEmLinha_), ctx_);
    if (!celula.Vazia()) memoria_.Acrescenta(celulas, {linha_, coluna_, std::move(celula)});
  }

  const Contexto& ctx_;
  MemoriaLida& memoria_;
  TextoItem emLinha_;
  int linha_ = 0, coluna_ = 0;
  bool emDados_ = false, emRow_ = false, emCelula_ = false;
  bool temValor_ = false, lendoValor_ = false, temEmLinha_ = false, lendoEmLinha_ = false;
  std::string tipo_, valor_, textoEmLinha_;
  size_t estilo_ = 0;
};

Planilha LeFolha(zip_t* zip) {
  MemoriaLida memoria("A planilha");
  Contexto ctx;
  std::string parte = PrimeiraFolha(zip, memoria, ctx.data1904);
  TextosXml textos(memoria, ctx.textos);
  LeParte(zip, "xl/sharedStrings.xml", false, textos, memoria);
  EstilosXml estilos(memoria, ctx.estilos);
  LeParte(zip, "xl/styles.xml", false, estilos, memoria);
  std::sort(ctx.estilos.codigosData.begin(), ctx.estilos.codigosData.end());
  FolhaXml folha(ctx, memoria);
  LeParte(zip, parte, true, folha, memoria);
  return Planilha(std::move(folha.celulas));
}

}  // namespace

Planilha LeXlsx(const std::string& arquivo, rtl::UniqueFd fd) {
  int erro = 0;
  // The archive takes the descriptor when it opens; on failure it is still ours.
  Zip zip(zip_fdopen(fd.Get(), 0, &erro));
  if (!zip) throw ErroPlanilha("Não foi possível abrir a planilha " + arquivo);
  fd.Release();
  try {
    return LeFolha(zip.get());
  } catch (const ErroPlanilha& e) {
    throw ErroPlanilha(std::string(e.what()) + " em " + arquivo);
  } catch (const std::bad_alloc&) {
    throw ErroPlanilha("Memória insuficiente para ler a planilha " + arquivo);
  }
}

}  // namespace planilha
