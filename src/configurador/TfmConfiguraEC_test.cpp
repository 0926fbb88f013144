#include "configurador/TfmConfiguraEC.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTableWidget>
#include <algorithm>
#include <cctype>

#include "configurador/ConfiguradorTeste.h"
#include "configurador/Traducoes.h"
#include "integracao/PadroesINI.h"
#include "jovlib/db/JovDatabase.h"
#include "jovlib/desktop/JovDateEdit.h"
#include "rtl/Files.h"
#include "rtl/IniFile.h"
#include "rtl/Strings.h"

using configurador::teste::Ambiente;

namespace {

// A file as Windows writes it: CR LF, Windows-1252, keys the window does not edit.
const std::string kWindows =
    "; configurado na loja\r\n"
    "[OPCAO]\r\nOpcao=13\r\n\r\n"
    "[Site]\r\nEndereco=https://loja.test\r\nUsuario=chave\r\nSenha=segredo\r\n"
    "Porta=8443\r\nCode=Jo\xE3o\r\nLoja=S\xE3o Paulo\r\nStatusPedido=paid\r\n"
    "Data=01/02/2026\r\nTempo=5\r\n\r\n"
    "[Outros]\r\nEmail=ti@loja.test\r\nConsultaCEP=N\r\n\r\n"
    "[Exporta]\r\nProdutos=S\r\nTabela=01\r\nDeposito=01,03\r\nColecao=02\r\n\r\n"
    "[Atributo]\r\nCor=80\r\n\r\n"
    "[PADRAO_PEDIDO]\r\nCODREP=001\r\nCAMPO_QUE_NAO_EXISTE=9\r\n\r\n"
    "[PADRAO_ENTIDADE]\r\nUF=SP";

std::vector<std::string> Linhas(const std::string& texto) {
  std::vector<std::string> linhas;
  size_t i = 0;
  while (i < texto.size()) {
    size_t fim = texto.find("\r\n", i);
    if (fim == std::string::npos) fim = texto.size();
    linhas.push_back(texto.substr(i, fim - i));
    i = fim + 2;
  }
  return linhas;
}

QString Celula(QTableWidget* g, int linha, int coluna = 0) {
  auto* item = g->item(linha, coluna);
  return item ? item->text() : QString();
}

std::string Le(const std::string& arquivo) {
  std::string texto;
  EXPECT_TRUE(rtl::ReadFileText(arquivo, texto)) << arquivo;
  return texto;
}

void Escolhe(QTableWidget* g, const QString& codigo) {
  for (int i = 0; i < g->rowCount(); ++i)
    if (Celula(g, i) == codigo) g->setCurrentCell(i, 0);
}

}  // namespace

TEST(Configurador, WindowsFileRoundTripKeepsEveryOtherByte) {
  Ambiente a("cfg_ida_volta");
  a.GravaINI(kWindows);
  a.janela->FormCreate();
  auto& j = *a.janela;
  ASSERT_TRUE(j.FCarregado) << a.mensagens.Ultima().toStdString();
  EXPECT_EQ(j.cbComunicacoes->currentText(), "Shopify");
  EXPECT_EQ(j.EdtSenha->text(), "segredo");
  EXPECT_TRUE(j.edtPorta->text().isEmpty());  // not a key of this platform
  EXPECT_EQ(j.CodigosDepositos(), "01,03");
  EXPECT_EQ(j.CodigosColecoes(), "02");
  EXPECT_EQ(j.edtTempo->text(), "5");

  j.EdtEndereco->setText("https://nova.loja.test  ");
  j.cbExporta[exRastreamento]->setChecked(true);
  Escolhe(j.sgDepositos, "02");
  j.MoveLinhaGrade(j.sgDepositos, j.sgDepositosSel);
  ASSERT_TRUE(j.Grava());
  EXPECT_EQ(a.mensagens.Ultima(), "Arquivo gravado");

  const std::string gravado = a.LeINI();
  EXPECT_EQ(gravado.find('\n'), gravado.find("\r\n") + 1);
  for (const std::string& linha : Linhas(gravado)) EXPECT_EQ(linha.find('\n'), std::string::npos);
  // Untouched lines keep their bytes (Windows-1252 included), and their places.
  for (const char* linha :
       {"; configurado na loja\r\n[OPCAO]\r\nOpcao=13\r\n\r\n[Site]\r\n",
        "Porta=8443\r\nCode=Jo\xE3o\r\nLoja=S\xE3o Paulo\r\n",
        "[Outros]\r\nEmail=ti@loja.test\r\nConsultaCEP=N\r\n", "CAMPO_QUE_NAO_EXISTE=9\r\n"})
    EXPECT_NE(gravado.find(linha), std::string::npos) << linha;
  struct stat st {};
  stat(a.ArquivoINI().c_str(), &st);
  // The replaced file keeps its mode (the fixture wrote it 0644).
  EXPECT_EQ(st.st_mode & 0777, 0644u);

  rtl::IniFile ini(a.ArquivoINI());
  EXPECT_EQ(ini.ReadString("Site", "Endereco", ""), "https://nova.loja.test");
  EXPECT_EQ(ini.ReadString("Exporta", "Rastreamento", ""), "S");
  EXPECT_EQ(ini.ReadString("Exporta", "Deposito", ""), "01,03,02");
  EXPECT_EQ(ini.ReadString("Exporta", "Colecao", ""), "02");
  EXPECT_FALSE(ini.ValueExists("Importa", "Empresa"));  // not edited: not written
  EXPECT_FALSE(ini.SectionExists("Agenda"));
  EXPECT_EQ(ini.ReadString("PADRAO_PEDIDO", "CODREP", ""), "001");
  EXPECT_EQ(ini.ReadString("Atributo", "Cor", ""), "80");
  EXPECT_FALSE(ini.ValueExists("Atributo", "Tamanho"));  // blank edit: no key
  EXPECT_FALSE(ini.SectionExists("PROXY"));
  EXPECT_EQ(ini.ReadString("PADRAO_ENTIDADE", "UF", ""), "SP");  // last line, no line end

  // A second save with nothing changed changes nothing.
  ASSERT_TRUE(j.Grava());
  EXPECT_EQ(a.LeINI(), gravado);
}

TEST(Configurador, SavedKeysFollowThePlatform) {
  Ambiente a("cfg_chaves");
  a.GravaINI(
      "[OPCAO]\r\nOpcao=21\r\n[Site]\r\nSenha=antiga\r\nPorta=123\r\nCodAut=c1\r\n"
      "Token=t1\r\nUsuarioNuvem=77\r\n[Proxy]\r\nEndereco=proxy.test\r\nPorta=3128\r\n");
  a.janela->FormCreate();
  auto& j = *a.janela;
  ASSERT_TRUE(j.FCarregado);
  EXPECT_EQ(j.edtPorta->text(), "123");
  EXPECT_EQ(j.edtUsuarioNuvem->text(), "77");
  j.edtToken->setText("t2");
  j.edtProxyPorta->clear();  // a proxy with one edit blank is no proxy
  j.edtGrupoCliente->clear();
  j.cbExporta[exMateriais]->setChecked(true);
  ASSERT_TRUE(j.Grava());
  rtl::IniFile ini(a.ArquivoINI());
  EXPECT_EQ(ini.ReadString("Site", "Senha", ""), "antiga");  // not a field of this platform
  EXPECT_EQ(ini.ReadString("Site", "Token", ""), "t2");
  EXPECT_EQ(ini.ReadString("Site", "Porta", ""), "123");
  EXPECT_FALSE(ini.ValueExists("Proxy", "Endereco"));
  EXPECT_FALSE(ini.ValueExists("Atributo", "GrupoCliente"));
  // Without the product export no collection; an empty selection adds no key.
  EXPECT_FALSE(ini.ValueExists("Exporta", "Colecao"));
  EXPECT_FALSE(ini.ValueExists("Exporta", "GrupoMaterial"));
  EXPECT_EQ(ini.ReadString("Exporta", "Materiais", ""), "S");

  struct Caso {
    int plataforma;
    QString status;
    std::string gravado;
  };
  for (const Caso& c : {Caso{10, "6 - Em aberto", "6"}, Caso{15, "12 - Pago", "12"},
                        Caso{11, "sem traco", ""}, Caso{7, "failed ", "failed"}}) {
    j.cbComunicacoes->setCurrentIndex(c.plataforma);
    j.AjustaCamposPlataforma();
    j.edtStatusPed->setEditText(c.status);
    ASSERT_TRUE(j.Grava());
    EXPECT_EQ(rtl::IniFile(a.ArquivoINI()).ReadString("Site", "StatusPedido", "?"), c.gravado)
        << c.plataforma;
  }
  // Platform 9 writes the refresh token obtained by "Gerar Token".
  j.cbComunicacoes->setCurrentIndex(9);
  j.FTokenSegTray = "r9";
  ASSERT_TRUE(j.Grava());
  EXPECT_EQ(rtl::IniFile(a.ArquivoINI()).ReadString("Site", "TokenSeg", ""), "r9");
}

// A field holding a line break (a token pasted with one) is not written: the message names
// the file and the key, and the file keeps every byte.
TEST(Configurador, ValueWithALineBreakIsNotWritten) {
  Ambiente a("cfg_quebra");
  const std::string original = "[OPCAO]\r\nOpcao=21\r\n[Site]\r\nToken=t1\r\n";
  a.GravaINI(original);
  a.janela->FormCreate();
  auto& j = *a.janela;
  ASSERT_TRUE(j.FCarregado);
  j.edtToken->setText("t2\r\n[Proxy]\r\nEndereco=10.0.0.9");
  EXPECT_FALSE(j.Grava());
  EXPECT_EQ(a.LeINI(), original);
  const QString texto = a.mensagens.Ultima();
  EXPECT_TRUE(texto.contains(QString::fromStdString(a.ArquivoINI())) &&
              texto.contains("chave Token"))
      << texto.toStdString();
}

// An out-of-range platform shows none; saving without choosing one leaves the file's value
// (the service names it as an error), choosing one writes it.
TEST(Configurador, OutOfRangePlatformIsKeptUntilOneIsChosen) {
  Ambiente a("cfg_opcao");
  a.GravaINI("[OPCAO]\r\nOpcao=40\r\n");
  a.janela->FormCreate();
  EXPECT_EQ(a.janela->Plataforma(), -1);
  ASSERT_TRUE(a.janela->Grava());
  EXPECT_EQ(a.LeINI(), "[OPCAO]\r\nOpcao=40\r\n");
  a.janela->cbComunicacoes->setCurrentIndex(13);
  ASSERT_TRUE(a.janela->Grava());
  EXPECT_EQ(rtl::IniFile(a.ArquivoINI()).ReadString("OPCAO", "Opcao", ""), "13");
}

// The demo's settings (as the demo writes them, and after its pass wrote the date) and the
// packaged sample, opened and saved without an edit, keep every byte: no key is added with
// the value the service already takes without it.
TEST(Configurador, SavingWithoutEditsChangesNoByte) {
  std::string demo = Le(std::string(JOV_DEMO_DIR) + "/JovECommerce.INI");
  for (auto [marca, valor] : {std::pair{"@ENDERECO@", "http://127.0.0.1:4567/admin/api/2024-01"},
                              {"@USUARIO@", "demo"},
                              {"@SENHA@", "demo-0a1b2c3d4e5f"}})
    demo.replace(demo.find(marca), std::string(marca).size(), valor);
  struct Caso {
    const char* nome;
    std::string bytes;
  } casos[] = {{"demo", demo},
               {"demo depois da passagem", ""},
               {"exemplo do pacote", Le(std::string(JOV_PACKAGING_DIR) + "/JovECommerce.INI")}};
  {
    Ambiente a("cfg_sem_edicao_data", false);
    a.GravaINI(demo);
    ASSERT_TRUE(rtl::IniFile(a.ArquivoINI()).WriteString("Site", "Data", "12/12/2026"));
    casos[1].bytes = a.LeINI();
  }
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    Ambiente a("cfg_sem_edicao");
    a.GravaINI(c.bytes);
    a.janela->FormCreate();
    ASSERT_TRUE(a.janela->FCarregado);
    a.janela->btnGravar->click();
    EXPECT_EQ(a.mensagens.Ultima(), "Arquivo gravado");
    EXPECT_EQ(a.LeINI(), c.bytes);
  }

  // One edit writes that key alone.
  Ambiente a("cfg_uma_edicao");
  a.GravaINI(demo);
  a.janela->FormCreate();
  EXPECT_FALSE(a.janela->cbExporta[exProdutos]->isChecked());  // the service's default
  EXPECT_TRUE(a.janela->cbExporta[exCoresTamanhos]->isChecked());
  a.janela->cbExporta[exProdutos]->setChecked(true);
  a.janela->btnGravar->click();
  std::string esperado = demo;
  esperado.insert(esperado.find("[Importa]"), "Produtos=S\n");
  EXPECT_EQ(a.LeINI(), esperado);
}

// Where the file lacks a key (or there is no file yet) the window shows the value the
// service takes.
TEST(Configurador, KeysTheFileLacksShowTheServiceDefaults) {
  const std::pair<int, const char*> exporta[] = {{exProdutos, "Produtos"},
                                                 {exMateriais, "Materiais"},
                                                 {exCoresTamanhos, "Cores/Tamanhos"},
                                                 {exClientes, "Clientes"},
                                                 {exAlteraDescricao, "AlteraDescricaoProdutos"},
                                                 {exRastreamento, "Rastreamento"},
                                                 {exTabelasPrecos, "TabelasPrecos"},
                                                 {exOBSProduto, "OBSProduto"},
                                                 {exCategorias, "Categorias"},
                                                 {exMVA, "MVA"},
                                                 {exMarcaProduto, "MarcaProduto"},
                                                 {exSalvarExcecao, "SalvarExcecao"},
                                                 {exCondicaoPag, "CondicaoPag"},
                                                 {exFormaPag, "FormaPag"}};
  auto sim = [](const char* secao, const char* chave) {
    return integracao::PadraoINIDe(secao, chave) == "S";
  };
  for (const char* arquivo : {"", "[OPCAO]\r\nOpcao=7\r\n[Site]\r\nUsuario=loja\r\n"}) {
    SCOPED_TRACE(arquivo);
    Ambiente a("cfg_padroes_servico", false);
    if (*arquivo) a.GravaINI(arquivo);
    a.janela->FormCreate();
    auto& j = *a.janela;
    ASSERT_TRUE(j.FCarregado);
    for (const auto& [caixa, chave] : exporta)
      EXPECT_EQ(j.cbExporta[caixa]->isChecked(), sim("Exporta", chave)) << chave;
    EXPECT_EQ(j.cbPrecosSite->isChecked(), sim("Importa", "PrecosSite"));
    EXPECT_EQ(j.cbDescontoSite->isChecked(), sim("Importa", "DescontoSite"));
    EXPECT_EQ(j.cbAlteraClientes->isChecked(), sim("Importa", "AlteraClientes"));
    EXPECT_EQ(j.cbCertSSL->isChecked(), sim("Site", "CertSSL"));
    const std::tuple<QLineEdit*, const char*, const char*> campos[] = {
        {j.edtTempo, "Site", "Tempo"},
        {j.edtCor, "Atributo", "Cor"},
        {j.edtTamanho, "Atributo", "Tamanho"},
        {j.edtGrupoCliente, "Atributo", "GrupoCliente"},
        {j.edtProxyPorta, "Proxy", "Porta"}};
    for (const auto& [campo, secao, chave] : campos)
      EXPECT_EQ(campo->text().toStdString(), integracao::PadraoINIDe(secao, chave)) << chave;
    EXPECT_EQ(j.edtDataInicial->Date(), integracao::DataInicialPadrao());
  }
  // The service's side of the same table.
  EXPECT_EQ(integracao::PadraoINIDe("Exporta", "Produtos"), "N");
  EXPECT_EQ(integracao::PadraoINIDe("Exporta", "Cores/Tamanhos"), "N");
}

// Without "Jov.INI" the window says once which file is missing and where it looked, and
// still loads the settings; what needs the ERP keeps what the file has.
TEST(Configurador, WithoutJovIniTheSettingsLoadAndKeepWhatNeedsTheErp) {
  Ambiente a("cfg_sem_erp", false);
  a.GravaINI(kWindows);
  // Not where the service reads it: not read.
  rtl::WriteFileAtomic(a.home.Programa() + "Jov.INI", "[Banco]\nbase=/nao/existe.fdb\n");
  a.janela->FormCreate();
  ASSERT_EQ(a.mensagens.Lista.size(), 1u);
  const QString texto = a.mensagens.Ultima();
  EXPECT_TRUE(texto.startsWith("Não encontrou o arquivo Jov.INI")) << texto.toStdString();
  EXPECT_FALSE(texto.contains(QString::fromStdString(a.home.Programa())));
  EXPECT_TRUE(texto.contains(QString::fromStdString(a.home.Pasta() + "/Jov.INI")) ||
              texto.contains(QString::fromStdString(a.home.Pasta() + "Jov.INI")))
      << texto.toStdString();
  ASSERT_TRUE(a.janela->FCarregado);
  EXPECT_EQ(a.janela->cbComunicacoes->currentText(), "Shopify");
  // The import group's right-hand column stands at its place, not in the group's corner.
  EXPECT_GT(a.janela->edtStatusPed->x(), 300);
  EXPECT_GT(a.janela->edtStatusPed->y(), 60);

  a.janela->Recarrega();
  EXPECT_EQ(a.mensagens.Lista.size(), 2u);
  ASSERT_TRUE(a.janela->Grava());
  rtl::IniFile ini(a.ArquivoINI());
  EXPECT_EQ(ini.ReadString("Exporta", "Deposito", ""), "01,03");
  EXPECT_EQ(ini.ReadString("PADRAO_PEDIDO", "CODREP", ""), "001");
  EXPECT_EQ(ini.ReadString("Importa", "Empresa", "none"), "none");
}

// A settings file in the folder above is not the service's: not read, not written.
TEST(Configurador, NewFileGoesWhereTheServiceReadsIt) {
  Ambiente a("cfg_novo");
  const std::string acima = rtl::ParentFolder(a.home.Programa()) + "JovECommerce.INI";
  const std::string outro = "[OPCAO]\r\nOpcao=13\r\n[Exporta]\r\nClientes=S\r\n";
  ASSERT_TRUE(rtl::WriteFileAtomic(acima, outro));
  a.janela->FormCreate();
  auto& j = *a.janela;
  EXPECT_EQ(j.cbComunicacoes->currentText(), "Flexy");
  // The service's defaults.
  EXPECT_FALSE(j.cbExporta[exClientes]->isChecked());
  EXPECT_FALSE(j.cbExporta[exProdutos]->isChecked());
  EXPECT_TRUE(j.cbPrecosSite->isChecked());
  ASSERT_TRUE(j.Grava());
  EXPECT_EQ(j.ArquivoINI(), a.ArquivoINI());
  std::string texto = a.LeINI();
  EXPECT_EQ(texto.rfind("[OPCAO]\r\nOpcao=0\r\n\r\n[SITE]\r\n", 0), 0u) << texto;
  rtl::IniFile ini(a.ArquivoINI());
  EXPECT_EQ(ini.ReadString("Agenda", "Hora", ""), "00:01");
  // Grids that never showed the ERP's entries (no company chosen yet) write no selection.
  EXPECT_FALSE(ini.ValueExists("Exporta", "Deposito"));
  // A new file holds every key the window shows, at the service's defaults.
  EXPECT_EQ(ini.ReadString("Exporta", "Produtos", ""), "N");
  EXPECT_EQ(ini.ReadString("Exporta", "Cores/Tamanhos", ""), "N");
  EXPECT_EQ(Le(acima), outro);
}

TEST(Configurador, CompanyChangeKeepsTheSelectionsItAlsoHas) {
  Ambiente a("cfg_empresa");
  auto conexao = a.erp->Conecta();
  erpteste::Executa(*conexao,
                    "INSERT INTO EMPRESA (EMP_PAT, EMP_NOME, EMP_ESTADO) VALUES "
                    "('_002', 'Filial', 'RJ')");
  erpteste::Executa(
      *conexao, "CREATE TABLE DEPOSITO_002 (CODIGO VARCHAR(5) NOT NULL, DESCRICAO VARCHAR(40))");
  erpteste::Executa(*conexao, "INSERT INTO DEPOSITO_002 VALUES ('02', 'Filial')");
  erpteste::Executa(*conexao, "INSERT INTO DEPOSITO_002 VALUES ('05', 'Outro')");
  erpteste::Executa(*conexao,
                    "CREATE TABLE REGIAO_002 (REGIAO VARCHAR(5) NOT NULL, DESCRICAO VARCHAR(40))");
  erpteste::Executa(*conexao, "INSERT INTO REGIAO_002 VALUES ('02', 'Atacado')");
  erpteste::Executa(*conexao,
                    "CREATE TABLE COLECAO_002 (CODIGO VARCHAR(5) NOT NULL, DESCRICAO VARCHAR(40))");
  conexao->Close();
  a.GravaINI("[Exporta]\r\nDeposito=01,02\r\nTabela=01,02\r\nColecao=01\r\n");
  a.janela->FormCreate();
  auto& j = *a.janela;
  ASSERT_EQ(j.cbEmpresa->count(), 2);
  EXPECT_EQ(j.CodigosDepositos(), "01,02");
  EXPECT_EQ(j.DBLocal("DEPOSITO"), "DEPOSITO_001");

  j.cbEmpresa->setCurrentIndex(1);
  j.cbEmpresaClick();
  EXPECT_EQ(j.FEmpresa, "_002");
  EXPECT_EQ(j.DBLocal("REGIAO"), "REGIAO_002");
  EXPECT_EQ(j.CodigosDepositos(), "02");
  EXPECT_EQ(Celula(j.sgDepositos, 0), "05");
  EXPECT_EQ(j.CodigosTabelas(), "02");
  EXPECT_EQ(Celula(j.sgTabelas, 0), "");
  EXPECT_EQ(j.CodigosColecoes(), "");

  // A table registered in ARQLOCAL keeps its local name for every company.
  erpteste::Executa(j.Conexao(), "INSERT INTO ARQLOCAL (ARQUIVO) VALUES ('COLECAO_005')");
  erpteste::Executa(j.Conexao(), "INSERT INTO ARQLOCAL (ARQUIVO) VALUES ('PEDIDO_999')");
  j.CarregaArqLocal();
  EXPECT_EQ(j.DBLocal("COLECAO"), "COLECAO_005");
  EXPECT_EQ(j.DBLocal("PEDIDO"), "PEDIDO_002");
  j.FEmpresa = "";
  EXPECT_EQ(j.DBLocal("COLECAO"), "COLECAO_001");
}

TEST(Configurador, SelectionGridsMoveRows) {
  Ambiente a("cfg_grades");
  a.GravaINI("[Exporta]\r\nTabela=\r\n");
  a.janela->FormCreate();
  auto& j = *a.janela;
  ASSERT_EQ(j.sgTabelas->rowCount(), 2);
  EXPECT_EQ(j.sgTabelasSel->rowCount(), 1);
  Escolhe(j.sgTabelas, "02");
  j.MoveLinhaGrade(j.sgTabelas, j.sgTabelasSel);
  EXPECT_EQ(j.sgTabelasSel->rowCount(), 1);  // the empty row was filled
  EXPECT_EQ(j.CodigosTabelas(), "02");
  j.sgTabelas->setCurrentCell(0, 0);
  j.MoveLinhaGrade(j.sgTabelas, j.sgTabelasSel);
  EXPECT_EQ(j.sgTabelas->rowCount(), 1);
  EXPECT_EQ(Celula(j.sgTabelas, 0), "");
  EXPECT_EQ(j.CodigosTabelas(), "02,01");
  j.MoveLinhaGrade(j.sgTabelas, j.sgTabelasSel);  // an empty row moves nothing
  EXPECT_EQ(j.CodigosTabelas(), "02,01");
}

TEST(Configurador, DefaultValues) {
  Ambiente a("cfg_padroes");
  a.GravaINI(
      "[padrao_pedido]\r\nCODREP=9\r\n[PADRAO_PED_ITEN]\r\nPRECO = 1,5 \r\n"
      "[PADRAO_PEDIDO]\r\nCODREP=001\r\nCIF= \r\n[Outros]\r\nX=1\r\n");
  a.janela->FormCreate();
  auto& j = *a.janela;
  ASSERT_GT(j.FLstPedido.Count(), 0);
  EXPECT_EQ(j.FLstPedido.Find("CODREP")->Value, "001");
  EXPECT_EQ(j.FLstPedItem.Find("PRECO")->Value, "1,5");
  EXPECT_EQ(j.sgSelecionados->rowCount(), 1);
  EXPECT_EQ(j.edtCampoSelecionado->text(), "CODREP");

  // Grids sort by character codes: upper case first.
  for (int i = 1; i < j.sgCampos->rowCount(); ++i)
    EXPECT_LT(Celula(j.sgCampos, i - 1).toStdString(), Celula(j.sgCampos, i).toStdString());

  Escolhe(j.sgCampos, "CIF");
  j.MoveCampoDireita();
  EXPECT_EQ(j.edtCampoSelecionado->text(), "CIF");
  Escolhe(j.sgCampos, "FRETE");
  j.MoveCampoDireita();
  j.edtValorPadrao->setText("   ");  // blanks only: not written
  j.GravaValorPadrao();
  Escolhe(j.sgCampos, "COLECAO");
  j.MoveCampoDireita();
  j.edtValorPadrao->setText("07");
  j.GravaValorPadrao();
  Escolhe(j.sgSelecionados, "CODREP");
  j.MoveCampoEsquerda();
  ASSERT_TRUE(j.Grava());

  rtl::IniFile ini(a.ArquivoINI());
  EXPECT_EQ(ini.ReadString("PADRAO_PEDIDO", "COLECAO", ""), "07");
  std::string texto = a.LeINI();
  EXPECT_EQ(texto.find("\r\nCODREP=001"), std::string::npos);
  EXPECT_EQ(texto.find("CIF="), std::string::npos);
  EXPECT_EQ(texto.find("FRETE="), std::string::npos);
  EXPECT_NE(texto.find("[padrao_pedido]\r\nCODREP=9\r\n"), std::string::npos);

  j.Recarrega();
  EXPECT_EQ(j.FLstPedido.Find("CIF")->Value, "");
  EXPECT_EQ(j.FLstPedido.Find("COLECAO")->Value, "07");
  EXPECT_EQ(j.FLstPedido.Find("CODREP")->Value, "");
}

namespace {
class ErpSemListas : public ::testing::TestWithParam<erpteste::Tipo> {};
}  // namespace

// An ERP without the tables of some lists: one message names them, those lists stay empty,
// the platform and every other field load, and saving keeps the codes of the empty lists.
TEST_P(ErpSemListas, MissingListTablesAreToldOnceAndTheFileStillSaves) {
  if (!erpteste::Disponivel(GetParam())) GTEST_SKIP() << "no test server";
  std::string nome = "cfg_sem_listas_" + erpteste::NomeTeste(GetParam());
  std::transform(nome.begin(), nome.end(), nome.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  Ambiente a(nome, true, GetParam());
  {
    auto conexao = a.erp->Conecta();
    for (const char* tabela : {"EMPRESA", "DEPOSITO_001", "COLECAO_001"})
      erpteste::Executa(*conexao, std::string("DROP TABLE ") + tabela);
  }
  a.GravaINI(kWindows);
  a.janela->FormCreate();
  auto& j = *a.janela;
  ASSERT_EQ(a.mensagens.Lista.size(), 1u);
  const QString texto = a.mensagens.Ultima();
  for (const char* tabela : {"EMPRESA", "DEPOSITO_001", "COLECAO_001"})
    EXPECT_TRUE(texto.contains(QString("a tabela ") + tabela)) << texto.toStdString();
  EXPECT_FALSE(texto.contains("Dynamic SQL")) << texto.toStdString();
  ASSERT_TRUE(j.FCarregado);
  EXPECT_EQ(j.cbComunicacoes->currentText(), "Shopify");
  EXPECT_EQ(j.EdtSenha->text(), "segredo");
  EXPECT_EQ(j.cbEmpresa->count(), 0);
  EXPECT_EQ(j.CodigosDepositos(), "");
  EXPECT_EQ(j.CodigosTabelas(), "01");  // REGIAO_001 is there
  EXPECT_EQ(j.FLstPedido.Find("CODREP")->Value, "001");
  EXPECT_GT(j.edtStatusPed->x(), 300);

  // Reloading tells nothing new; saving keeps the selections it could not show.
  j.Recarrega();
  EXPECT_EQ(a.mensagens.Lista.size(), 1u);
  j.EdtEndereco->setText("https://outra.loja.test");
  ASSERT_TRUE(j.Grava());
  rtl::IniFile ini(a.ArquivoINI());
  EXPECT_EQ(ini.ReadString("Site", "Endereco", ""), "https://outra.loja.test");
  EXPECT_EQ(ini.ReadString("Exporta", "Deposito", ""), "01,03");
  EXPECT_EQ(ini.ReadString("Exporta", "Colecao", ""), "02");
  EXPECT_EQ(ini.ReadString("Exporta", "Tabela", ""), "01");
}

INSTANTIATE_TEST_SUITE_P(Bases, ErpSemListas, ::testing::ValuesIn(erpteste::Todas()),
                         [](const auto& i) { return erpteste::NomeTeste(i.param); });

// Every tab title stays whole at the window's size: the Magento tab, or one hidden tool
// tab shown, beside the five tabs always there.
TEST(Configurador, TabTitlesFitTheWindow) {
  configurador::teste::Mensagens mensagens;  // the import tab asks for the ERP when shown
  TfmConfiguraEC j;
  j.show();
  QTabBar* barra = j.PCConfigura->tabBar();
  auto confere = [&](const std::string& caso) {
    QApplication::processEvents();
    int direita = 0;
    for (int i = 0; i < barra->count(); ++i) {
      if (!j.PCConfigura->isTabVisible(i)) continue;
      const QRect r = barra->tabRect(i);
      EXPECT_GE(r.width(), barra->fontMetrics().horizontalAdvance(barra->tabText(i)))
          << caso << ": " << barra->tabText(i).toStdString();
      direita = std::max(direita, r.right());
    }
    EXPECT_LE(direita, barra->width()) << caso;
    EXPECT_LE(barra->width(), j.PCConfigura->width()) << caso;
  };
  j.cbComunicacoes->setCurrentIndex(1);
  j.AjustaCamposPlataforma();
  confere("Magento");
  j.cbComunicacoes->setCurrentIndex(13);
  j.AjustaCamposPlataforma();
  for (int oculta : {5, 6, 8, 9}) {
    j.PCConfigura->setTabVisible(oculta, true);
    j.PCConfigura->setCurrentIndex(oculta);
    confere(j.PCConfigura->tabText(oculta).toStdString());
    j.PCConfigura->setTabVisible(oculta, false);
  }
}

// Qt's own dialog texts come in Portuguese.
TEST(Configurador, QtDialogsSpeakPortuguese) {
  ASSERT_EQ(configurador::InstalaTraducoes(*qApp), QString());
  QMessageBox caixa;
  caixa.setStandardButtons(QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
  EXPECT_EQ(caixa.button(QMessageBox::Yes)->text().remove('&'), "Sim");
  EXPECT_EQ(caixa.button(QMessageBox::No)->text().remove('&'), "Não");
  EXPECT_EQ(caixa.button(QMessageBox::Cancel)->text().remove('&'), "Cancelar");
}
