// The grid's files read back: text, XML, HTML, spreadsheet, document, PDF; the print
// command; the text import; and the grid's export actions with their messages.
#include "jovlib/desktop/JovDBGridExportacao.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QProcess>
#include <QRegularExpression>
#include <filesystem>
#include <fstream>
#include <functional>
#include <pugixml.hpp>
#include <sstream>

#include "jovlib/desktop/DesktopTeste.h"
#include "jovlib/desktop/JovDBGrid.h"
#include "rtl/Exceptions.h"

namespace desktop {
namespace {

namespace fs = std::filesystem;

// Reads the file in binary mode, so tests compare exact bytes such as CRLF line ends and accented
// characters, with no text-mode translation.
std::string Le(const fs::path& arquivo) {
  std::ifstream in(arquivo, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Writes the bytes exactly as given, which lets tests place Windows-1252 bytes, a UTF-8 BOM or a
// shell script on disk.
void Grava(const fs::path& arquivo, const std::string& texto) {
  std::ofstream(arquivo, std::ios::binary) << texto;
}

// A member of a zip file (xlsx, odt), read with Python's zipfile.
std::string MembroZip(const fs::path& arquivo, const std::string& membro) {
  // The archive path and member name go to the script as argv rather than being pasted into the
  // code. If Python fails or the member is missing, the result is simply empty output, so the
  // tests that use it fail on their find calls instead of throwing.
  QProcess p;
  p.start(JOV_PYTHON, {"-c",
                       "import sys,zipfile;sys.stdout.buffer.write("
                       "zipfile.ZipFile(sys.argv[1]).read(sys.argv[2]))",
                       QString::fromStdString(arquivo.string()), QString::fromStdString(membro)});
  p.waitForFinished(30000);
  return p.readAllStandardOutput().toStdString();
}

// The text of a PDF in its layout, by poppler's pdftotext.
std::string TextoPDF(const fs::path& arquivo) {
  QProcess p;
  // The "-" argument sends the text to stdout. -layout keeps columns in page order, which is what
  // makes the EXPECT_LT position checks in the hidden-column test meaningful.
  p.start("pdftotext", {"-layout", QString::fromStdString(arquivo.string()), "-"});
  p.waitForFinished(30000);
  return p.readAllStandardOutput().toStdString();
}

// Counts page objects in the raw file: "/Type /Page" followed by anything but "s", which leaves
// out the "/Pages" tree node. Latin-1 decoding maps each byte to one character, so binary streams
// cannot break the match.
int PaginasPDF(const fs::path& arquivo) {
  QString pdf = QString::fromLatin1(QByteArray::fromStdString(Le(arquivo)));
  return static_cast<int>(pdf.count(QRegularExpression("/Type\\s*/Page[^s]")));
}

class ExportacaoTest : public ::testing::Test {
 protected:
  void SetUp() override {
    teste::GaranteAplicacao();
    // mkdtemp replaces the XXXXXX in modelo in place, so pasta_ is copied only after the call
    // succeeds. A failed ASSERT here stops the test before it uses the folder.
    char modelo[] = "/tmp/jovexp.XXXXXX";
    ASSERT_NE(mkdtemp(modelo), nullptr);
    pasta_ = modelo;
    cds_ = teste::Produtos();
  }
  // Removes the folder and everything the tests put in it, including the FIFO and the fake print
  // script.
  void TearDown() override { fs::remove_all(pasta_); }

  // Six columns over fields 0 to 5. The last value in each entry is visibility: ATIVO is always
  // hidden, and DESCRICAO is hidden when comDescricao is false.
  std::vector<ColunaGrade> Colunas(bool comDescricao = true) {
    return {{0, "CODIGO", "Código", 60, true}, {1, "DESCRICAO", "Descrição", 200, comDescricao},
            {2, "PRECO", "Preço", 70, true},   {3, "CADASTRO", "Cadastro", 80, true},
            {4, "ATIVO", "Ativo", 40, false},  {5, "OBS", "Obs", 120, true}};
  }

  fs::path pasta_;
  std::unique_ptr<data::ClientDataSet> cds_;
};

TEST_F(ExportacaoTest, TextHoldsEveryFieldAndImportsBack) {
  ExportaTexto(*cds_, pasta_ / "p.txt");
  // The substr keeps everything up to and including the second CRLF, that is, the header plus the
  // first record. Every line ends with ';', the price uses a decimal comma and the date is
  // dd/mm/yyyy.
  std::string texto = Le(pasta_ / "p.txt");
  EXPECT_EQ(texto.substr(0, texto.find("\r\n", texto.find("\r\n") + 2) + 2),
            "CODIGO;DESCRICAO;PRECO;CADASTRO;ATIVO;OBS;\r\n"
            "1001;Camiseta Básica;49,9;03/01/2024;S;Algodão;\r\n");

  // A fresh dataset with the same fields, emptied so that its record count equals the number of
  // imported lines.
  auto copia = teste::Produtos();
  copia->EmptyDataSet();
  ResultadoImportacao r = ImportaTexto(*copia, pasta_ / "p.txt");
  EXPECT_EQ(r.Importados, 5);
  EXPECT_TRUE(r.LinhasIgnoradas.empty());
  // Record 5 checks that text, number and date values survive the round trip.
  copia->SetRecNo(5);
  EXPECT_EQ(copia->FieldByName("DESCRICAO").AsString(), "Jaqueta Corta-Vento");
  EXPECT_DOUBLE_EQ(copia->FieldByName("PRECO").AsFloat(), 289);
  EXPECT_EQ(copia->FieldByName("CADASTRO").AsDateTime(), rtl::EncodeDate(2024, 1, 4));
}

TEST_F(ExportacaoTest, ImportMatchesNamesReportsUnmatchedLinesAndStopsOnBadValues) {
  cds_->EmptyDataSet();
  // Windows-1252 text: "Calção" with ç = E7, ã = E3; names in any order, unknown ones skipped.
  Grava(pasta_ / "i.txt",
        "X;DESCRICAO;CODIGO\r\n"
        "1;Cal\xE7\xE3o;7001\r\n"
        "2;Linha*13*dupla;7002;\r\n"
        "\r\n"
        "3\r\n");
  ResultadoImportacao r = ImportaTexto(*cds_, pasta_ / "i.txt");
  EXPECT_EQ(r.Importados, 2);
  EXPECT_EQ(r.LinhasIgnoradas, std::vector<int>{5});
  ASSERT_EQ(cds_->RecordCount(), 2);
  cds_->First();
  EXPECT_EQ(cds_->FieldByName("DESCRICAO").AsString(), "Calção");
  cds_->Next();
  EXPECT_EQ(cds_->FieldByName("DESCRICAO").AsString(), "Linha\r\ndupla");

  Grava(pasta_ / "ruim.txt",
        "\xEF\xBB\xBF"
        "CODIGO;PRECO\r\n8001;1,5\r\n8002;abc\r\n8003;2\r\n");
  try {
    ImportaTexto(*cds_, pasta_ / "ruim.txt");
    ADD_FAILURE() << "no error";
  } catch (const std::exception& e) {
    EXPECT_NE(std::string(e.what()).find("Linha 3"), std::string::npos) << e.what();
  }
  EXPECT_EQ(cds_->RecordCount(), 3);  // the line before stays
  // Browse means the append that failed was cancelled rather than left open.
  EXPECT_EQ(cds_->State(), data::DataSetState::Browse);
}

TEST_F(ExportacaoTest, XmlAndHtml) {
  // The XML has a DataSet root, one row element per record and one child per field name. Values
  // keep their display text, hence "49,9".
  ExportaXML(*cds_, pasta_ / "p.xml");
  pugi::xml_document doc;
  ASSERT_TRUE(doc.load_file((pasta_ / "p.xml").c_str()));
  pugi::xml_node raiz = doc.child("DataSet");
  ASSERT_TRUE(raiz);
  EXPECT_EQ(std::distance(raiz.children("row").begin(), raiz.children("row").end()), 5);
  EXPECT_STREQ(raiz.child("row").child("DESCRICAO").text().get(), "Camiseta Básica");
  EXPECT_STREQ(raiz.child("row").child("PRECO").text().get(), "49,9");

  ExportaHTML(*cds_, pasta_ / "p.htm");
  std::string html = Le(pasta_ / "p.htm");
  // The HTML must start exactly with the table tag at offset 0; headers are field names and cells
  // hold the record text.
  EXPECT_EQ(html.find("<TABLE BORDER=1>"), 0u);
  EXPECT_NE(html.find("<TH>DESCRICAO</TH>"), std::string::npos);
  EXPECT_NE(html.find("<TD>Boné Aba Reta</TD>"), std::string::npos);

  // A field name that cannot be an element is reported, not written.
  data::ClientDataSet estranho;
  // "1A" starts with a digit and cannot be an XML element name. The dataset has no rows, so the
  // check is made on field names alone.
  estranho.FieldDefs() = {{"1A", data::FieldType::String, 5}};
  estranho.CreateDataSet();
  EXPECT_THROW(ExportaXML(estranho, pasta_ / "e.xml"), rtl::Exception);
}

TEST_F(ExportacaoTest, SpreadsheetHoldsTheVisibleColumnsWithTypes) {
  // The sheet name is cut to Excel's 31-character limit, counted in characters, not UTF-8 bytes:
  // "Relatório de produtos do mês de" is 31 characters and the stem is longer. On failure the
  // message prints the sheet element.
  const fs::path arquivo = pasta_ / "Relatório de produtos do mês de janeiro.xlsx";
  ExportaPlanilha(*cds_, Colunas(false), arquivo);
  std::string livro = MembroZip(arquivo, "xl/workbook.xml");
  EXPECT_NE(livro.find("name=\"Relatório de produtos do mês de\""), std::string::npos)
      << livro.substr(livro.find("<sheet "), 120);
  // With DESCRICAO and ATIVO hidden, the columns are A CODIGO, B PRECO, C CADASTRO, D OBS, and row
  // 1 holds captions taken from shared strings.
  std::string folha = MembroZip(arquivo, "xl/worksheets/sheet1.xml");
  std::string textos = MembroZip(arquivo, "xl/sharedStrings.xml");
  std::string estilos = MembroZip(arquivo, "xl/styles.xml");
  EXPECT_NE(textos.find("<t>Código</t>"), std::string::npos);
  EXPECT_EQ(textos.find("Descrição"), std::string::npos);  // hidden column left out
  EXPECT_EQ(textos.find("Ativo"), std::string::npos);
  EXPECT_NE(textos.find("<t>Algodão</t>"), std::string::npos);
  EXPECT_NE(estilos.find("formatCode=\"dd/mm/yyyy\""), std::string::npos);
  // Row 2: code as text, price as a number, the date as its serial number.
  EXPECT_NE(folha.find("<c r=\"B2\"><v>49.9</v></c>"), std::string::npos) << folha;
  // Excel serial days: 2024-01-01 is 45292, so 03/01/2024 is 45294. It is written with the
  // dd/mm/yyyy format checked in styles.xml.
  EXPECT_NE(folha.find("<v>45294</v>"), std::string::npos);  // 03/01/2024
  // A2 is the code, which carries a style attribute, while B2 is a plain numeric cell with a
  // decimal point, unlike the comma used in the text export.
  EXPECT_NE(folha.find("<c r=\"A2\" s=\""), std::string::npos);
  EXPECT_NE(folha.find("<c r=\"A1\" t=\"s\">"), std::string::npos);

  // An output folder that does not exist must raise rtl::Exception rather than fail silently.
  EXPECT_THROW(ExportaPlanilha(*cds_, Colunas(), "/nao/existe/x.xlsx"), rtl::Exception);
}

TEST_F(ExportacaoTest, DocumentIsAnOdfTextWithOneTable) {
  const fs::path arquivo = pasta_ / "p.odt";
  ExportaDocumento(*cds_, arquivo);
  // The mimetype member must hold exactly the ODF text type.
  EXPECT_EQ(MembroZip(arquivo, "mimetype"), "application/vnd.oasis.opendocument.text");
  std::string conteudo = MembroZip(arquivo, "content.xml");
  EXPECT_NE(conteudo.find("<table:table "), std::string::npos);
  // Six rows: one header row with field names plus the five fixture records.
  EXPECT_EQ(QString::fromStdString(conteudo).count("<table:table-row"), 6);
  EXPECT_NE(conteudo.find("Jaqueta Corta-Vento"), std::string::npos);
  EXPECT_NE(conteudo.find("DESCRICAO"), std::string::npos);
}

TEST_F(ExportacaoTest, PdfPages) {
  CabecalhoPDF cab;
  cab.Titulo = "Produtos";
  cab.Fonte = QFont("DejaVu Sans", 8);
  data::ClientDataSet vazio;
  vazio.FieldDefs() = cds_->FieldDefs();
  vazio.CreateDataSet();
  // An empty dataset still yields one page carrying only the header, and the count returned must
  // match the page objects in the file.
  EXPECT_EQ(ExportaPDF(vazio, Colunas(), pasta_ / "v.pdf", cab), 1);
  EXPECT_EQ(PaginasPDF(pasta_ / "v.pdf"), 1);

  // Adds 195 records to the five in the fixture, making 200 rows.
  for (int i = 0; i < 195; ++i) {
    cds_->Append();
    cds_->FieldByName("CODIGO").SetAsString(std::to_string(10000 + i));
    cds_->FieldByName("DESCRICAO")
        .SetAsString("Produto de teste com uma descrição bem comprida " + std::to_string(i));
    cds_->Post();
  }
  // Rows are 11 units apart between 86 and 1123 - 48: 94 rows a portrait page.
  EXPECT_EQ(ExportaPDF(*cds_, Colunas(), pasta_ / "r.pdf", cab), 3);
  EXPECT_EQ(PaginasPDF(pasta_ / "r.pdf"), 3);
  cab.Paisagem = true;
  // A landscape page is shorter, so fewer rows fit per page. The count is checked only against the
  // file and as more than three pages.
  int paisagem = ExportaPDF(*cds_, Colunas(), pasta_ / "l.pdf", cab);
  EXPECT_EQ(PaginasPDF(pasta_ / "l.pdf"), paisagem);
  EXPECT_GT(paisagem, 3);
}

// A FIFO where the export goes is refused at once, naming it, and left as it is; so is one
// in place of a file to import. An alarm ends the test if anything waits on it.
TEST_F(ExportacaoTest, AFifoInPlaceOfTheFileIsRefusedWithoutWaiting) {
  const fs::path fifo = pasta_ / "fila";
  // Opening a FIFO for writing or reading blocks until the other end opens, so each export must
  // refuse it before opening it.
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  CabecalhoPDF cab;
  const std::function<void()> exportacoes[] = {
      [&] { ExportaTexto(*cds_, fifo); },
      [&] { ExportaXML(*cds_, fifo); },
      [&] { ExportaHTML(*cds_, fifo); },
      [&] { ExportaPlanilha(*cds_, Colunas(), fifo); },
      [&] { ExportaDocumento(*cds_, fifo); },
      [&] { ExportaPDF(*cds_, Colunas(), fifo, cab); },
  };
  // SIGALRM's default action ends the process, so a blocking export ends the run after 60 seconds
  // instead of hanging it.
  alarm(60);
  for (const auto& exporta : exportacoes) {
    try {
      exporta();
      ADD_FAILURE() << "written";
    } catch (const rtl::Exception& e) {
      // The message must be exact and include the full path.
      EXPECT_EQ(std::string(e.what()),
                "Não foi possível gravar o arquivo " + fifo.string() + ": Not a regular file.");
    }
  }
  try {
    ImportaTexto(*cds_, fifo);
    ADD_FAILURE() << "read";
  } catch (const rtl::Exception& e) {
    EXPECT_EQ(std::string(e.what()),
              "Não foi possível ler o arquivo " + fifo.string() + ": Not a regular file.");
  }
  alarm(0);
  // The FIFO must still be a FIFO, meaning no export replaced it with a regular file.
  EXPECT_TRUE(fs::is_fifo(fifo));
}

TEST(CompletaNomeTest, AddsTheExtensionWhenTheNameLacksIt) {
  // The comparison is case-sensitive, and as "a.txt.bak" shows, the extension anywhere in the name
  // is enough to leave the name as it is.
  EXPECT_EQ(CompletaNome("a.txt", ".txt"), "a.txt");
  EXPECT_EQ(CompletaNome("a", ".txt"), "a.txt");
  EXPECT_EQ(CompletaNome("A.TXT", ".txt"), "A.TXT.txt");  // case-sensitive
  EXPECT_EQ(CompletaNome("a.txt.bak", ".txt"), "a.txt.bak");
}

class GradeExportaTest : public ExportacaoTest {
 protected:
  void SetUp() override {
    ExportacaoTest::SetUp();
    janela_.setWindowTitle("Produtos");
    grid_ = new TJovDBGrid(&janela_);
    grid_->SetDataSet(cds_.get());
    // Replaces the file dialog. It records the extension each action asks for and returns
    // escolha_.
    grid_->SetEscolhaArquivo([this](QWidget*, bool, const QString& extensao) {
      extensoes_ << extensao;
      return escolha_;
    });
    // A print command that records what it was given.
    lp_ = pasta_ / "lp";
    // The fake command writes each argument on its own line into "impresso" and exits with
    // LP_SAIDA, or 0 when it is unset. Tests can therefore read the exact argv and force a
    // failure.
    Grava(lp_, "#!/bin/sh\nprintf '%s\\n' \"$@\" > \"" + (pasta_ / "impresso").string() +
                   "\"\nexit ${LP_SAIDA:-0}\n");
    // owner_all gives rwx, so the script can be run.
    fs::permissions(lp_, fs::perms::owner_all);
    SetComandoImpressao(QString::fromStdString(lp_.string()));
  }
  void TearDown() override {
    // The print command is set through a free function rather than on the grid, so it is reset to
    // "lp" before the base TearDown deletes the script.
    SetComandoImpressao("lp");
    ExportacaoTest::TearDown();
  }

  QWidget janela_;
  TJovDBGrid* grid_ = nullptr;
  QString escolha_;
  QStringList extensoes_;
  fs::path lp_;
};

TEST_F(GradeExportaTest, ExportsCompleteTheNameAndReturnToTheRecord) {
  teste::GravadorMensagens mensagens;
  // Exports walk the whole dataset, so each action must restore record 3 afterwards.
  cds_->SetRecNo(3);
  // A name with no extension shows that each action completes it (saida.txt, saida.xlsx, …), even
  // though every action asks the dialog with an empty extension.
  escolha_ = QString::fromStdString((pasta_ / "saida").string());
  grid_->ExpTXT();
  EXPECT_TRUE(fs::exists(pasta_ / "saida.txt"));
  EXPECT_EQ(mensagens.Ultima(), "Exportação concluída com sucesso.");
  EXPECT_EQ(mensagens.Mensagens.back().Titulo, "Quildor ERP");
  EXPECT_EQ(cds_->RecNo(), 3);
  grid_->ExpXLS();
  EXPECT_TRUE(fs::exists(pasta_ / "saida.xlsx"));
  grid_->ExpDOC();
  EXPECT_TRUE(fs::exists(pasta_ / "saida.odt"));
  grid_->ExpHTML();
  grid_->ExpXML();
  EXPECT_TRUE(fs::exists(pasta_ / "saida.htm"));
  EXPECT_TRUE(fs::exists(pasta_ / "saida.xml"));
  EXPECT_EQ(extensoes_, QStringList({"", "", "", "", ""}));

  // A failure is shown to the person.
  escolha_ = "/nao/existe/saida";
  // The folder does not exist, so the failure appears as a Critical message and the record
  // position is still restored.
  grid_->ExpTXT();
  EXPECT_EQ(mensagens.Mensagens.back().Icone, QMessageBox::Critical);
  EXPECT_TRUE(mensagens.Ultima().startsWith("A exportação não pôde ser concluída."));
  EXPECT_EQ(cds_->RecNo(), 3);

  // An empty grid exports nothing and asks for no file.
  cds_->EmptyDataSet();
  extensoes_.clear();
  grid_->ExpTXT();
  grid_->ExpXLS();
  EXPECT_TRUE(extensoes_.isEmpty());
}

TEST_F(GradeExportaTest, WordRefusesSixtyFourColumns) {
  teste::GravadorMensagens mensagens;
  data::ClientDataSet largo;
  for (int i = 0; i < 64; ++i)
    largo.FieldDefs().push_back({"C" + std::to_string(i), data::FieldType::String, 5});
  largo.CreateDataSet();
  largo.Append();
  largo.Fields(0).SetAsString("x");
  largo.Post();
  grid_->SetDataSet(&largo);
  // 64 columns are refused before any file is asked for, leaving exactly one message, whose two
  // lines are separated by "\r".
  grid_->ExpDOC();
  ASSERT_EQ(mensagens.Mensagens.size(), 1u);
  EXPECT_EQ(mensagens.Ultima(),
            "A grade possui 64 colunas.\rÉ possível exportar no máximo 63 colunas para o Word.");
  EXPECT_TRUE(extensoes_.isEmpty());
}

TEST_F(GradeExportaTest, PdfIsPrintedOnlyWhenAskedAndPrintFailuresShow) {
  teste::GravadorMensagens mensagens;
  escolha_ = QString::fromStdString((pasta_ / "grade.pdf").string());
  // With both flags false the PDF is written but nothing is printed, so "impresso" does not exist.
  // Only the PDF action asks for the "pdf" extension.
  grid_->ExpPDF(false, false);
  EXPECT_TRUE(fs::exists(pasta_ / "grade.pdf"));
  EXPECT_FALSE(fs::exists(pasta_ / "impresso"));
  EXPECT_EQ(extensoes_, QStringList({"pdf"}));
  EXPECT_EQ(mensagens.Ultima(), "PDF gerado com sucesso.");

  // escolha_ is unchanged, so the landscape print reuses grade.pdf and the command receives that
  // path as its only argument.
  grid_->ExpPDFPaisagem();
  EXPECT_EQ(Le(pasta_ / "impresso"), (pasta_ / "grade.pdf").string() + "\n");

  // A name that looks like an option reaches the command as an absolute path.
  const fs::path antes = fs::current_path();
  // Changing the working directory makes the relative name "-o lixo.pdf" resolve inside pasta_.
  // The command must receive the absolute path, which starts with "/" and so cannot be read as an
  // option.
  fs::current_path(pasta_);
  escolha_ = "-o lixo.pdf";
  grid_->ExpPDFRetrato();
  fs::current_path(antes);
  escolha_ = QString::fromStdString((pasta_ / "grade.pdf").string());
  EXPECT_EQ(Le(pasta_ / "impresso"), (pasta_ / "-o lixo.pdf").string() + "\n");

  // Making the script exit with 1 must produce a Critical message about printing. unsetenv keeps
  // later runs from inheriting the failure.
  setenv("LP_SAIDA", "1", 1);
  grid_->ExpPDFRetrato();
  unsetenv("LP_SAIDA");
  EXPECT_EQ(mensagens.Mensagens.back().Icone, QMessageBox::Critical);
  EXPECT_TRUE(mensagens.Ultima().contains("impress"));
}

TEST_F(GradeExportaTest, PdfPrintsHiddenColumnsWithTheirWidth) {
  teste::GravadorMensagens mensagens;
  // The caption, width and hidden state are all changed through the grid before the PDF is made.
  grid_->SetTitulo(grid_->GetColumn("OBS"), "Observação");
  grid_->setColumnWidth(grid_->GetColumn("DESCRICAO"), 180);
  grid_->OcultarColuna(grid_->GetColumn("DESCRICAO"));
  grid_->OcultarColuna(grid_->GetColumn("OBS"));
  escolha_ = QString::fromStdString((pasta_ / "oculta.pdf").string());
  grid_->ExpPDF(false, false);
  std::string texto = TextoPDF(pasta_ / "oculta.pdf");
  // Hidden columns are printed where the grid keeps them: moved to the end.
  for (const char* parte : {"DESCRICAO", "Observação", "Jaqueta Corta-Vento", "Impermeável"})
    EXPECT_NE(texto.find(parte), std::string::npos) << parte << "\n" << texto;
  EXPECT_LT(texto.find("ATIVO"), texto.find("DESCRICAO"));
  EXPECT_LT(texto.find("DESCRICAO"), texto.find("Observação"));
  // The second-to-last column is DESCRICAO: still hidden, and still 180 wide.
  std::vector<ColunaGrade> colunas = grid_->Colunas();
  EXPECT_FALSE(colunas[colunas.size() - 2].Visivel);
  EXPECT_EQ(colunas[colunas.size() - 2].Largura, 180);
}

TEST_F(GradeExportaTest, ImportAsksToEmptyAndReportsUnmatchedLines) {
  Grava(pasta_ / "i.txt", "CODIGO;DESCRICAO\r\n9001;Novo\r\n");
  escolha_ = QString::fromStdString((pasta_ / "i.txt").string());
  {
    // The answer Yes empties the dataset before importing, and the model's row count must follow
    // the dataset.
    teste::GravadorMensagens mensagens(true);  // Yes: empty first
    grid_->ImportarTXT();
    ASSERT_EQ(mensagens.Mensagens.size(), 1u);
    EXPECT_EQ(mensagens.Mensagens[0].Texto,
              "Deseja limpar os dados antes de prosseguir com a importação?");
    EXPECT_EQ(cds_->RecordCount(), 1);
    EXPECT_EQ(grid_->Modelo()->rowCount(), 1);
  }
  Grava(pasta_ / "i.txt", "OUTRO;CODIGO\r\n1;9002\r\nsó\r\n");
  teste::GravadorMensagens mensagens(false);  // No: keep the rows
  grid_->ImportarTXT();
  EXPECT_EQ(cds_->RecordCount(), 2);
  ASSERT_EQ(mensagens.Mensagens.size(), 2u);
  EXPECT_EQ(mensagens.Ultima(),
            "1 registro(s) importado(s). Linhas sem nenhuma coluna da grade, não importadas: 3.");
}

}  // namespace
}  // namespace desktop
