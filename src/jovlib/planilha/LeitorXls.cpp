// .xls (BIFF) through libfreexl: values of the first worksheet, read in a child process.
#include <freexl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>

#include "jovlib/planilha/Memoria.h"
#include "jovlib/planilha/Planilha.h"
#include "rtl/DateTime.h"
#include "rtl/ProcessoFilho.h"
#include "rtl/Strings.h"

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define JOV_ASAN
#endif
#endif
#ifdef __SANITIZE_ADDRESS__
#define JOV_ASAN
#endif

namespace planilha {

namespace {

// The reader process's bounds: processor and wall-clock seconds.
constexpr unsigned kSegundosLeitor = 60;
constexpr unsigned kSegundosRelogioLeitor = 120;

// A compound file's directory entry keeps its name's length at this offset; the name field
// holds 64 bytes.
constexpr std::size_t kTamanhoEntrada = 128;
constexpr std::size_t kPosicaoTamanhoNome = 0x40;
constexpr unsigned kMaximoNome = 64;

// The little-endian 16-bit number at `p`.
unsigned Le16(const char* p) {
  const auto* b = reinterpret_cast<const unsigned char*>(p);
  return b[0] | unsigned{b[1]} << 8;
}

// The `tamanho` bytes at `posicao` of the open file, or false when it has fewer.
bool LeBytes(int fd, char* destino, std::size_t tamanho, off_t posicao) {
  while (tamanho > 0) {
    const ssize_t n = ::pread(fd, destino, tamanho, posicao);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    destino += n, tamanho -= static_cast<std::size_t>(n), posicao += n;
  }
  return true;
}

// libfreexl converts each entry name of the first directory sector with the length the
// entry declares, reading past the entry (and its own buffer) when that is over 64: such a
// file is refused before it sees it. The sector is found as libfreexl finds it.
void RecusaNomeForjado(const std::string& arquivo, int fd) {
  char cabecalho[512];
  if (!LeBytes(fd, cabecalho, sizeof cabecalho, 0)) return;
  const uint32_t setor = Le16(cabecalho + 0x1E) == 12 ? 4096 : 512;
  const uint32_t inicio = Le16(cabecalho + 0x30) | Le16(cabecalho + 0x32) << 16;
  std::string diretorio(setor, '\0');
  if (!LeBytes(fd, diretorio.data(), setor, static_cast<uint32_t>((inicio + 1) * setor))) return;
  for (std::size_t e = 0; e + kTamanhoEntrada <= diretorio.size(); e += kTamanhoEntrada) {
    const unsigned nome = Le16(diretorio.data() + e + kPosicaoTamanhoNome);
    if (nome > kMaximoNome)
      throw ErroPlanilha("A planilha " + arquivo + " está danificada: a entrada " +
                         std::to_string(e / kTamanhoEntrada) + " do diretório declara um nome de " +
                         std::to_string(nome) + " bytes (o máximo é " +
                         std::to_string(kMaximoNome) + ")");
  }
}

struct FechaXls {
  void operator()(const void* h) const { freexl_close(h); }
};

// freexl gives dates as "YYYY-MM-DD", times as "HH:MM:SS", both as "YYYY-MM-DD HH:MM:SS".
double SerialDe(const std::string& texto) {
  int a = 0, m = 0, d = 0, h = 0, n = 0, s = 0;
  double serial = 0;
  if (std::sscanf(texto.c_str(), "%d-%d-%d %d:%d:%d", &a, &m, &d, &h, &n, &s) >= 3)
    serial = rtl::EncodeDate(a, m, d);
  else if (std::sscanf(texto.c_str(), "%d:%d:%d", &h, &n, &s) < 3)
    return 0;
  return serial + (h * 3600 + n * 60 + s) / 86400.0;
}

Celula Converte(const FreeXL_CellValue& v) {
  switch (v.type) {
    case FREEXL_CELL_INT:
      return Celula::DeNumero(v.value.int_value);
    case FREEXL_CELL_DOUBLE:
      return Celula::DeNumero(v.value.double_value);
    case FREEXL_CELL_TEXT:
    case FREEXL_CELL_SST_TEXT:
      return Celula::DeTexto(v.value.text_value ? v.value.text_value : "");
    case FREEXL_CELL_DATE:
    case FREEXL_CELL_DATETIME:
    case FREEXL_CELL_TIME:
      return Celula::DeData(SerialDe(v.value.text_value ? v.value.text_value : ""));
    default:
      return {};
  }
}

// The cells of the first worksheet through libfreexl, or an error message. libfreexl opens
// a name: it is given the open file's, so it reads the file that was checked.
std::vector<CelulaPosicionada> LeCelulas(const std::string& arquivo, int fd) {
  const std::string aberto = "/proc/self/fd/" + std::to_string(fd);
  const void* bruto = nullptr;
  if (freexl_open(aberto.c_str(), &bruto) != FREEXL_OK || !bruto) {
    if (bruto) freexl_close(bruto);
    throw ErroPlanilha("Não foi possível abrir a planilha " + arquivo);
  }
  std::unique_ptr<const void, FechaXls> xls(bruto);
  unsigned int linhas = 0;
  unsigned short colunas = 0;
  if (freexl_select_active_worksheet(xls.get(), 0) != FREEXL_OK ||
      freexl_worksheet_dimensions(xls.get(), &linhas, &colunas) != FREEXL_OK)
    throw ErroPlanilha("A planilha " + arquivo + " não tem folha legível");
  if (linhas > static_cast<unsigned>(kMaxLinhas) || colunas > kMaxColunas)
    throw ErroPlanilha("A planilha " + arquivo + " declara " + std::to_string(linhas) +
                       " linhas e " + std::to_string(colunas) + " colunas, além do limite");
  MemoriaLida memoria("A planilha " + arquivo);
  std::vector<CelulaPosicionada> celulas;
  for (unsigned int l = 0; l < linhas; ++l)
    for (unsigned short c = 0; c < colunas; ++c) {
      FreeXL_CellValue v;
      if (freexl_get_cell_value(xls.get(), l, c, &v) != FREEXL_OK)
        throw ErroPlanilha("Célula ilegível na planilha " + arquivo);
      Celula celula = Converte(v);
      if (!celula.Vazia())
        memoria.Acrescenta(celulas,
                           {static_cast<int>(l) + 1, static_cast<int>(c) + 1, std::move(celula)});
    }
  return celulas;
}

// The child's answer: "E" and a message, or "C" and the cells, each as its row, column,
// kind, number and text.
void Grava(std::string& saida, const void* dados, size_t tamanho) {
  saida.append(static_cast<const char*>(dados), tamanho);
}

std::string Serializa(const std::vector<CelulaPosicionada>& celulas) {
  std::string saida = "C";
  for (const CelulaPosicionada& c : celulas) {
    const int32_t tipo = static_cast<int32_t>(c.Valor.Tipo);
    const uint64_t tamanho = c.Valor.Valor.size();
    Grava(saida, &c.Linha, sizeof c.Linha);
    Grava(saida, &c.Coluna, sizeof c.Coluna);
    Grava(saida, &tipo, sizeof tipo);
    Grava(saida, &c.Valor.Numero, sizeof c.Valor.Numero);
    Grava(saida, &tamanho, sizeof tamanho);
    saida += c.Valor.Valor;
  }
  return saida;
}

std::vector<CelulaPosicionada> Desserializa(const std::string& entrada, MemoriaLida& memoria) {
  std::vector<CelulaPosicionada> celulas;
  size_t pos = 1;
  auto le = [&](void* destino, size_t tamanho) {
    if (entrada.size() - pos < tamanho) throw ErroPlanilha("Resposta truncada do leitor de .xls");
    std::memcpy(destino, entrada.data() + pos, tamanho);
    pos += tamanho;
  };
  while (pos < entrada.size()) {
    CelulaPosicionada c;
    int32_t tipo = 0;
    uint64_t tamanho = 0;
    le(&c.Linha, sizeof c.Linha);
    le(&c.Coluna, sizeof c.Coluna);
    le(&tipo, sizeof tipo);
    le(&c.Valor.Numero, sizeof c.Valor.Numero);
    le(&tamanho, sizeof tamanho);
    if (entrada.size() - pos < tamanho) throw ErroPlanilha("Resposta truncada do leitor de .xls");
    c.Valor.Tipo = static_cast<TipoCelula>(tipo);
    c.Valor.Valor = entrada.substr(pos, tamanho);
    pos += tamanho;
    memoria.Acrescenta(celulas, std::move(c));
  }
  return celulas;
}

// libfreexl is not trusted with a hostile file: it reads in a child process with bounded
// memory and processor time, so that its crash or exhaustion becomes an error of this file.
// The answer is the serialized cells, or "E" and the error.
std::string Leitura(const std::string& arquivo, int fd) {
  try {
    return Serializa(LeCelulas(arquivo, fd));
  } catch (const ErroPlanilha& e) {
    return std::string("E") + e.what();
  } catch (const std::bad_alloc&) {
    return "EMemória insuficiente para ler a planilha " + arquivo;
  } catch (const std::exception& e) {
    return "ENão foi possível ler a planilha " + arquivo + ": " + e.what();
  }
}

// Why the reader process gave no answer.
std::string FimDoLeitor(const rtl::SaidaFilho& filho) {
  if (filho.tempoEsgotado)
    return " (passou de " + std::to_string(kSegundosRelogioLeitor) + " s e foi encerrado)";
  if (filho.interrompido) return " (interrompido pela parada do programa)";
  if (filho.sinal != 0) return " (terminou com o sinal " + std::to_string(filho.sinal) + ")";
  return "";
}

}  // namespace

Planilha LeXls(const std::string& arquivo, const rtl::UniqueFd& fd) {
  RecusaNomeForjado(arquivo, fd.Get());
  rtl::LimitesFilho limites;
  limites.processador = kSegundosLeitor;
  limites.segundos = kSegundosRelogioLeitor;
#ifndef JOV_ASAN  // AddressSanitizer reserves far more address space than any limit
  limites.memoria = std::size_t{2} << 30;
#endif
  // The child keeps its cells within kMaxBytesMemoria and writes them in fewer bytes.
  limites.maximoSaida = kMaxBytesMemoria;
  const rtl::SaidaFilho filho =
      rtl::ExecutaEmFilho([&] { return Leitura(arquivo, fd.Get()); }, limites);
  const std::string& resposta = filho.texto;
  if (resposta.size() > kMaxBytesMemoria) MemoriaLida("A planilha " + arquivo).Recusa();
  if (!filho.Concluido() || resposta.empty())
    throw ErroPlanilha("O leitor de .xls não conseguiu ler a planilha " + arquivo +
                       FimDoLeitor(filho));
  if (resposta[0] == 'E') throw ErroPlanilha(resposta.substr(1));
  MemoriaLida memoria("A planilha");
  try {
    return Planilha(Desserializa(resposta, memoria));
  } catch (const ErroPlanilha& e) {
    throw ErroPlanilha(std::string(e.what()) + " em " + arquivo);
  } catch (const std::bad_alloc&) {
    throw ErroPlanilha("Memória insuficiente para ler a planilha " + arquivo);
  }
}

}  // namespace planilha
