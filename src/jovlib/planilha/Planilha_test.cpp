#include "jovlib/planilha/Planilha.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>
#include <xlsxwriter.h>
#include <zip.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>

#include "rtl/DateTime.h"
#include "rtl/Exceptions.h"
#include "rtl/ProcessoFilho.h"

namespace planilha {
namespace {

namespace fs = std::filesystem;

class PastaTemporaria {
 public:
  PastaTemporaria() {
    std::string modelo = (fs::temp_directory_path() / "planilha_XXXXXX").string();
    pasta_ = mkdtemp(modelo.data());
  }
  ~PastaTemporaria() { fs::remove_all(pasta_); }
  std::string Arquivo(const std::string& nome) const { return (fs::path(pasta_) / nome).string(); }

 private:
  std::string pasta_;
};

// A zip of the given parts (name, text): a workbook as another program may write it.
void GravaZip(const std::string& arquivo, const std::map<std::string, std::string>& partes) {
  int erro = 0;
  zip_t* z = zip_open(arquivo.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &erro);
  ASSERT_NE(z, nullptr);
  for (const auto& [nome, texto] : partes) {
    zip_source_t* s = zip_source_buffer(z, texto.data(), texto.size(), 0);
    ASSERT_GE(zip_file_add(z, nome.c_str(), s, ZIP_FL_ENC_UTF_8), 0);
  }
  ASSERT_EQ(zip_close(z), 0);
}

const char* const kRels =
    R"(<?xml version="1.0"?><Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)"
    R"(<Relationship Id="rId7" Type="x" Target="/xl/folhas/primeira.xml"/>)"
    R"(<Relationship Id="rId8" Type="x" Target="folhas/segunda.xml"/></Relationships>)";

TEST(Planilha, XlsxDeOutroProgramaTextosEmLinhaRichTextCelulasEsparsasE1904) {
  PastaTemporaria pasta;
  const std::string arquivo = pasta.Arquivo("esparsa.xlsx");
  GravaZip(
      arquivo,
      {{"xl/workbook.xml",
        R"(<x:workbook xmlns:x="m" xmlns:r="r"><x:workbookPr date1904="1"/><x:sheets>)"
        R"(<x:sheet name="Um" sheetId="3" r:id="rId7"/><x:sheet name="Dois" sheetId="1" r:id="rId8"/>)"
        R"(</x:sheets></x:workbook>)"},
       {"xl/_rels/workbook.xml.rels", kRels},
       {"xl/sharedStrings.xml",
        R"(<sst><si><t>zero</t></si><si><r><t>ri</t></r><r><t>co</t></r><rPh><t>X</t></rPh></si></sst>)"},
       {"xl/styles.xml",
        R"(<styleSheet><numFmts><numFmt numFmtId="164" formatCode="[Red]&quot;d&quot;0.00"/>)"
        R"(<numFmt numFmtId="165" formatCode="dd/mm/yy\ hh:mm"/></numFmts>)"
        R"(<cellXfs><xf numFmtId="0"/><xf numFmtId="14"/><xf numFmtId="164"/><xf numFmtId="165"/></cellXfs></styleSheet>)"},
       {"xl/folhas/primeira.xml",
        R"(<x:worksheet xmlns:x="m"><x:sheetData>)"
        R"(<x:row r="2"><x:c r="C2" t="inlineStr"><x:is><x:t>em linha</x:t></x:is></x:c>)"
        R"(<x:c r="E2" t="s"><x:v>1</x:v></x:c></x:row>)"
        R"(<x:row r="4"><x:c r="B4" s="1"><x:v>0</x:v></x:c><x:c s="2"><x:v>2.5</x:v></x:c>)"
        R"(<x:c r="D4" s="3"><x:v>1.5</x:v></x:c><x:c r="E4" t="str"><x:v>fórmula</x:v></x:c></x:row>)"
        R"(<x:row r="6"><x:c r="F6"><x:v>7</x:v></x:c></x:row>)"
        R"(</x:sheetData></x:worksheet>)"},
       {"xl/folhas/segunda.xml", R"(<worksheet><sheetData/></worksheet>)"}});

  Planilha p = LePlanilha(arquivo);
  // Used range B2:F6: five rows, five columns, counted from its corner.
  ASSERT_EQ(p.Linhas(), 5);
  ASSERT_EQ(p.Colunas(), 5);
  EXPECT_EQ(p.At(1, 2).Texto(), "em linha");
  EXPECT_EQ(p.At(1, 4).Texto(), "rico");
  EXPECT_TRUE(p.At(1, 1).Vazia());
  EXPECT_TRUE(p.At(2, 3).Vazia());
  // 1904 dates: serial 0 is 01/01/1904.
  EXPECT_EQ(p.At(3, 1).Tipo, TipoCelula::Data);
  EXPECT_EQ(p.At(3, 1).Texto(), "01/01/1904");
  // A cell without a reference follows the previous one; a colour and a quoted "d"
  // do not make a date format.
  EXPECT_EQ(p.At(3, 2).Tipo, TipoCelula::Numero);
  EXPECT_EQ(p.At(3, 2).Texto(), "2,5");
  EXPECT_EQ(p.At(3, 3).Texto(), "02/01/1904 12:00:00");
  EXPECT_EQ(p.At(3, 4).Texto(), "fórmula");
  // The last row is part of the range.
  EXPECT_EQ(p.At(5, 5).Real(), 7);
  EXPECT_TRUE(p.At(6, 5).Vazia());
}

TEST(Planilha, XlsxDoLibxlsxwriterTextosCompartilhadosNumerosDatasEVazias) {
  PastaTemporaria pasta;
  const std::string arquivo = pasta.Arquivo("gerada.xlsx");
  lxw_workbook* livro = workbook_new(arquivo.c_str());
  lxw_worksheet* folha = workbook_add_worksheet(livro, nullptr);
  lxw_format* data = workbook_add_format(livro);
  format_set_num_format(data, "dd/mm/yyyy");
  worksheet_write_string(folha, 0, 0, "Data", nullptr);
  worksheet_write_string(folha, 0, 1, "Valor", nullptr);
  worksheet_write_string(folha, 0, 2, "Texto", nullptr);
  lxw_datetime dia = {2026, 12, 1, 0, 0, 0};
  worksheet_write_datetime(folha, 1, 0, &dia, data);
  worksheet_write_number(folha, 1, 1, 1234.5, nullptr);
  worksheet_write_string(folha, 1, 2, "Única", nullptr);
  // Row 3 has only its third column; row 4 (the last) only its first.
  worksheet_write_string(folha, 2, 2, "Única", nullptr);
  worksheet_write_string(folha, 3, 0, "12345", nullptr);
  ASSERT_EQ(workbook_close(livro), LXW_NO_ERROR);

  Planilha p = LeXlsx(arquivo);
  ASSERT_EQ(p.Linhas(), 4);
  ASSERT_EQ(p.Colunas(), 3);
  EXPECT_EQ(p.At(1, 2).Texto(), "Valor");
  EXPECT_EQ(p.At(2, 1).Tipo, TipoCelula::Data);
  EXPECT_DOUBLE_EQ(p.At(2, 1).Numero, rtl::EncodeDate(2026, 12, 1));
  EXPECT_EQ(p.At(2, 1).Texto(), "01/12/2026");
  EXPECT_EQ(p.At(2, 2).Texto(), "1234,5");
  EXPECT_EQ(p.At(3, 3).Texto(), "Única");
  EXPECT_TRUE(p.At(3, 1).Vazia());
  EXPECT_EQ(p.At(3, 1).Real(), 0);
  EXPECT_EQ(p.At(4, 1).Inteiro(), 12345);
  EXPECT_THROW(p.At(1, 1).Real(), rtl::EConvertError);
}

// A workbook written by another program (tests/fixtures/planilha/gera_recebimentos_xls.py).
TEST(Planilha, XlsDeVerdade) {
  const std::string arquivo = std::string(JOV_FIXTURES) + "/planilha/recebimentos_moip.xls";
  Planilha p = LePlanilha(arquivo);
  ASSERT_EQ(p.Linhas(), 6);
  ASSERT_EQ(p.Colunas(), 11);
  EXPECT_EQ(p.At(1, 2).Texto(), "Descrição");
  EXPECT_EQ(p.At(1, 11).Texto(), "Id Próprio");
  EXPECT_EQ(p.At(2, 8).Tipo, TipoCelula::Data);
  EXPECT_DOUBLE_EQ(p.At(2, 8).Numero, rtl::EncodeDate(2026, 12, 5));
  EXPECT_EQ(p.At(2, 8).Texto(), "05/12/2026");
  EXPECT_EQ(p.At(2, 5).Tipo, TipoCelula::Numero);
  EXPECT_EQ(p.At(2, 5).Texto(), "97,5");
  EXPECT_EQ(p.At(3, 8).Texto(), "05/12/2026 10:11:12");
  EXPECT_TRUE(p.At(5, 3).Vazia());
  EXPECT_TRUE(p.At(5, 9).Vazia());
  EXPECT_EQ(p.At(6, 10).Texto(), "P4");
  // Reading it as the other kind fails cleanly.
  EXPECT_THROW(LeXlsx(arquivo), ErroPlanilha);
}

// An .xls written by another program (read by libfreexl in a process of its own).
TEST(Planilha, XlsTextosNumerosDatasECelulasAfastadas) {
  Planilha p = LePlanilha(JOV_XLS_AMOSTRA);
  ASSERT_EQ(p.Linhas(), 4);
  ASSERT_EQ(p.Colunas(), 5);
  EXPECT_EQ(p.At(1, 3).Texto(), "Texto");
  EXPECT_EQ(p.At(2, 1).Tipo, TipoCelula::Data);
  EXPECT_EQ(p.At(2, 1).Texto(), "01/12/2026");
  EXPECT_EQ(p.At(2, 2).Texto(), "1234,5");
  EXPECT_EQ(p.At(2, 3).Texto(), "Única");
  EXPECT_TRUE(p.At(3, 1).Vazia());
  EXPECT_EQ(p.At(4, 5).Inteiro(), 7);
}

// A directory entry that declares a name longer than its field would have libfreexl read
// past it: the file is refused before it is read, naming the file and the entry.
TEST(Planilha, XlsComNomeDeEntradaForjadoRecusado) {
  std::ifstream in(JOV_XLS_AMOSTRA, std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  ASSERT_GT(bytes.size(), 1024u);
  const uint32_t setor = bytes[0x1E] == 12 ? 4096 : 512;
  uint32_t inicio = 0;
  std::memcpy(&inicio, bytes.data() + 0x30, 4);
  const std::size_t tamanho = (inicio + 1) * setor + 128 + 0x40;  // the second entry's
  ASSERT_LT(tamanho + 1, bytes.size());
  bytes[tamanho] = bytes[tamanho + 1] = '\xFF';
  PastaTemporaria pasta;
  const std::string arquivo = pasta.Arquivo("forjado.xls");
  std::ofstream(arquivo, std::ios::binary) << bytes;
  try {
    LePlanilha(arquivo);
    ADD_FAILURE() << "lida";
  } catch (const ErroPlanilha& e) {
    EXPECT_NE(std::string(e.what()).find(arquivo), std::string::npos) << e.what();
    EXPECT_NE(std::string(e.what()).find("entrada 1 do diretório declara um nome de 65535"),
              std::string::npos)
        << e.what();
  }
}

TEST(Planilha, ArquivosQueNaoSaoPlanilhaOuEstaoDanificados) {
  PastaTemporaria pasta;
  const std::string texto = pasta.Arquivo("texto.xlsx");
  std::ofstream(texto) << "Data;Valor\n";
  const std::string xlsFalso = pasta.Arquivo("falso.xls");
  std::ofstream(xlsFalso, std::ios::binary)
      << std::string("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8) << std::string(600, '\0');
  const std::string semFolha = pasta.Arquivo("semfolha.xlsx");
  GravaZip(semFolha, {{"xl/workbook.xml", "<workbook><sheets/></workbook>"}});
  const std::string textoInexistente = pasta.Arquivo("indice.xlsx");
  GravaZip(
      textoInexistente,
      {{"xl/workbook.xml", R"(<workbook><sheets><sheet r:id="rId8"/></sheets></workbook>)"},
       {"xl/_rels/workbook.xml.rels", kRels},
       {"xl/folhas/segunda.xml",
        R"(<worksheet><sheetData><row r="1"><c r="A1" t="s"><v>3</v></c></row></sheetData></worksheet>)"}});
  for (const std::string& arquivo :
       {texto, xlsFalso, semFolha, textoInexistente, pasta.Arquivo("nao-existe.xlsx")}) {
    SCOPED_TRACE(arquivo);
    EXPECT_THROW(LePlanilha(arquivo), ErroPlanilha);
  }
}

// Runs `le` in a child that an alarm ends if it waits: its error's text, or "lida".
std::string LeSemEsperar(const std::function<Planilha()>& le) {
  rtl::LimitesFilho limites;
  limites.segundos = 30;
  const rtl::SaidaFilho filho = rtl::ExecutaEmFilho(
      [&]() -> std::string {
        alarm(10);
        try {
          const Planilha p = le();
          return "lida " + std::to_string(p.Linhas()) + "×" + std::to_string(p.Colunas());
        } catch (const ErroPlanilha& e) {
          return e.what();
        }
      },
      limites);
  if (!filho.Concluido()) return "esperou (sinal " + std::to_string(filho.sinal) + ")";
  return filho.texto;
}

// A FIFO in place of the user's spreadsheet, under any name the import's dialog lets
// through, or reached through a link, is refused at once by every reader, naming it, and
// left as it is. A link to a spreadsheet is still followed.
TEST(Planilha, UmaFifoNoLugarDaPlanilhaERecusadaSemEsperar) {
  PastaTemporaria pasta;
  const std::function<Planilha(const std::string&)> leitores[] = {
      [](const std::string& a) { return LePlanilha(a); },
      [](const std::string& a) { return LeXlsx(a); },
      [](const std::string& a) { return LeXls(a); }};
  for (const std::string nome : {"x.xlsx", "x.xls", "x.csv", "x.txt"}) {
    const std::string fifo = pasta.Arquivo(nome), link = pasta.Arquivo("link-" + nome);
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    fs::create_symlink(fifo, link);
    for (const std::string& arquivo : {fifo, link})
      for (size_t i = 0; i < std::size(leitores); ++i) {
        SCOPED_TRACE(arquivo + " leitor " + std::to_string(i));
        EXPECT_EQ(LeSemEsperar([&] { return leitores[i](arquivo); }),
                  "Não foi possível abrir a planilha " + arquivo + ": Not a regular file");
      }
    EXPECT_TRUE(fs::is_fifo(fifo));
  }
  const std::string link = pasta.Arquivo("amostra.xls");
  fs::create_symlink(JOV_XLS_AMOSTRA, link);
  EXPECT_EQ(LeSemEsperar([&] { return LePlanilha(link); }), "lida 4×5");
}

// The readers read the file that was opened and checked: a FIFO that takes its name
// afterwards is never opened.
TEST(Planilha, LeOArquivoAbertoMesmoQueUmaFifoTomeSeuNome) {
  PastaTemporaria pasta;
  const std::string xlsx = pasta.Arquivo("a.xlsx"), xls = pasta.Arquivo("a.xls");
  lxw_workbook* livro = workbook_new(xlsx.c_str());
  worksheet_write_string(workbook_add_worksheet(livro, nullptr), 1, 2, "aberta", nullptr);
  ASSERT_EQ(workbook_close(livro), LXW_NO_ERROR);
  fs::copy_file(JOV_XLS_AMOSTRA, xls);
  rtl::UniqueFd fdXlsx = AbrePlanilha(xlsx);
  const rtl::UniqueFd fdXls = AbrePlanilha(xls);
  for (const std::string& arquivo : {xlsx, xls}) {
    fs::remove(arquivo);
    ASSERT_EQ(mkfifo(arquivo.c_str(), 0600), 0);
  }
  EXPECT_EQ(LeSemEsperar([&] { return LeXlsx(xlsx, std::move(fdXlsx)); }), "lida 1×1");
  EXPECT_EQ(LeSemEsperar([&] { return LeXls(xls, fdXls); }), "lida 4×5");
}

// Reads the file in a child process with at most 1 GiB of address space: "L×C" and the
// start of the last cell for a sheet read, the error's text, or how the child ended.
std::string LeComMemoriaLimitada(const std::string& arquivo) {
  rtl::LimitesFilho limites;
  limites.memoria = std::size_t{1} << 30;
  const rtl::SaidaFilho filho = rtl::ExecutaEmFilho(
      [&]() -> std::string {
        try {
          Planilha p = LePlanilha(arquivo);
          return std::to_string(p.Linhas()) + "×" + std::to_string(p.Colunas()) + " " +
                 p.At(p.Linhas(), p.Colunas()).Texto().substr(0, 40);
        } catch (const ErroPlanilha& e) {
          return e.what();
        } catch (const std::exception& e) {
          return std::string("outra exceção: ") + e.what();
        }
      },
      limites);
  if (filho.sinal != 0) return "terminou com o sinal " + std::to_string(filho.sinal);
  return filho.texto;
}

std::map<std::string, std::string> PastaDeTrabalho(const std::string& folha,
                                                   const std::string& textos = {}) {
  std::map<std::string, std::string> partes = {
      {"xl/workbook.xml", R"(<workbook><sheets><sheet r:id="rId8"/></sheets></workbook>)"},
      {"xl/_rels/workbook.xml.rels", kRels},
      {"xl/folhas/segunda.xml", "<worksheet><sheetData>" + folha + "</sheetData></worksheet>"}};
  if (!textos.empty()) partes["xl/sharedStrings.xml"] = "<sst>" + textos + "</sst>";
  return partes;
}

std::string Repete(const std::string& texto, size_t bytes) {
  std::string r;
  r.reserve(bytes + texto.size());
  while (r.size() < bytes) r += texto;
  return r;
}

// Rows and columns outside a sheet's bounds are refused, naming the file; two far-apart
// cells cost no memory between them.
TEST(Planilha, XlsxForjadoLinhasEColunasForaDosLimites) {
  PastaTemporaria pasta;
  const std::string celula = R"(<c t="inlineStr"><is><t>x</t></is></c>)";
  struct Caso {
    std::string folha, resultado;
  };
  const std::vector<Caso> casos = {
      {R"(<row r="-2147483000">)" + celula + R"(</row><row r="5">)" + celula + "</row>",
       "Linha fora dos limites de uma planilha: -2147483000"},
      {R"(<row r="0">)" + celula + "</row>", "Linha fora dos limites de uma planilha: 0"},
      {R"(<row r="99999999999">)" + celula + "</row>",
       "Linha fora dos limites de uma planilha: 99999999999"},
      {R"(<row><c r="XFE1" t="inlineStr"><is><t>x</t></is></c></row>)",
       "Célula fora dos limites de uma planilha: linha 1, coluna 16385"},
      {R"(<row><c r="AAAAAAAAAAAAAAA1" t="inlineStr"><is><t>x</t></is></c></row>)",
       "Célula fora dos limites de uma planilha: linha 1, coluna 16385"},
      // The row comes from the row element, not from the cell's reference.
      {R"(<row><c r="A99999999999" t="inlineStr"><is><t>x</t></is></c></row>)", "1×1 x"},
      {R"(<row r="1"><c r="A1" t="inlineStr"><is><t>a</t></is></c></row>)"
       R"(<row r="1000000"><c r="AZ1000000" t="inlineStr"><is><t>z</t></is></c></row>)",
       "1000000×52 z"},
      {R"(<row r="1048576"><c r="XFD1048576" t="inlineStr"><is><t>fim</t></is></c></row>)",
       "1×1 fim"},
      // Rows out of order; of two values at one position the later holds.
      {R"(<row r="3"><c r="C3" t="inlineStr"><is><t>antes</t></is></c>)"
       R"(<c r="C3" t="inlineStr"><is><t>depois</t></is></c></row>)"
       R"(<row r="1"><c r="A1" t="inlineStr"><is><t>a</t></is></c></row>)",
       "3×3 depois"},
  };
  for (size_t i = 0; i < casos.size(); ++i) {
    const std::string arquivo = pasta.Arquivo("forjada" + std::to_string(i) + ".xlsx");
    GravaZip(arquivo, PastaDeTrabalho(casos[i].folha));
    const std::string& r = casos[i].resultado;
    const std::string esperado =
        std::isdigit(static_cast<unsigned char>(r[0])) ? r : r + " em " + arquivo;
    EXPECT_EQ(LeComMemoriaLimitada(arquivo), esperado) << casos[i].folha;
  }
}

// A part inflates to no more than its cap, whatever size the zip declares for it.
TEST(Planilha, XlsxBombaDeZipParaNoLimiteDaParte) {
  PastaTemporaria pasta;
  const std::string bomba = pasta.Arquivo("bomba.xlsx");
  GravaZip(bomba, PastaDeTrabalho(std::string(kMaxBytesParte + 1, ' ')));
  EXPECT_EQ(LeComMemoriaLimitada(bomba),
            "A parte xl/folhas/segunda.xml da planilha passa de 128 MiB em " + bomba);

  // A small part that declares 4 GiB.
  const std::string mentira = pasta.Arquivo("mentira.xlsx");
  GravaZip(mentira, PastaDeTrabalho(R"(<row><c t="inlineStr"><is><t>x</t></is></c></row>)"));
  std::string bytes;
  {
    std::ifstream in(mentira, std::ios::binary);
    bytes.assign(std::istreambuf_iterator<char>(in), {});
  }
  auto declara = [&bytes](const std::string& assinatura, size_t campo) {
    for (size_t i = bytes.find(assinatura); i != std::string::npos;
         i = bytes.find(assinatura, i + 1))
      bytes.replace(i + campo, 4, "\xF0\xFF\xFF\xFF");
  };
  declara("PK\x03\x04", 22);
  declara("PK\x01\x02", 24);
  std::ofstream(mentira, std::ios::binary | std::ios::trunc) << bytes;
  EXPECT_EQ(LeComMemoriaLimitada(mentira), "1×1 x");
}

// What a read keeps is bounded: a cell at XFD costs one cell, parts are read as a stream,
// and content past the memory bound is refused, naming the part and the file.
TEST(Planilha, XlsxMemoriaLimitada) {
  PastaTemporaria pasta;
  std::string largas;
  for (int l = 1; l <= 20000; ++l) {
    const std::string n = std::to_string(l);
    largas += R"(<row r=")" + n + R"("><c r="A)" + n + R"(" t="inlineStr"><is><t>a</t></is></c>)" +
              R"(<c r="XFD)" + n + R"("><v>)" + n + "</v></c></row>";
  }
  const std::string mega = "<si><t>" + std::string(1u << 20, 'm') + "</t></si>";
  struct Caso {
    std::string folha, textos, resultado;
  };
  const std::vector<Caso> casos = {
      {largas, {}, "20000×16384 20000"},
      {Repete("<x/>", 120u << 20), {}, "0×0 "},
      {R"(<row><c t="s"><v>0</v></c></row>)", Repete("<si/>", 96u << 20),
       "A parte xl/sharedStrings.xml da planilha passa de 256 MiB de memória"},
      {Repete(R"(<row><c t="s"><v>0</v></c></row>)", 300 * 32), mega,
       "A parte xl/folhas/segunda.xml da planilha passa de 256 MiB de memória"},
  };
  for (size_t i = 0; i < casos.size(); ++i) {
    const std::string arquivo = pasta.Arquivo("memoria" + std::to_string(i) + ".xlsx");
    GravaZip(arquivo, PastaDeTrabalho(casos[i].folha, casos[i].textos));
    const std::string& r = casos[i].resultado;
    const std::string esperado =
        std::isdigit(static_cast<unsigned char>(r[0])) ? r : r + " em " + arquivo;
    EXPECT_EQ(LeComMemoriaLimitada(arquivo), esperado) << "caso " << i;
  }
}

}  // namespace
}  // namespace planilha
