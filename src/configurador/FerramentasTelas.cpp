// Draws the hidden tool tabs and the product deletion tab over the sample ERP (Firebird
// embedded), a fake Tray store and the PHP SOAP store; saves each as a PNG in the folder
// given (run under xvfb-run).
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <fstream>
#include <iostream>

#include "ErpTeste.h"
#include "configurador/TfmConfiguraEC.h"
#include "fakes/FakePlatformServer.h"
#include "jovlib/db/JovDatabase.h"
#include "jovlib/desktop/JovDateEdit.h"
#include "jovlib/desktop/Mensagens.h"
#include "magento/PhpSoapStore.h"
#include "net/Json.h"

namespace {

// Shows one hidden tool tab at a time, as a person would only ever see one.
void Salva(TfmConfiguraEC& j, QWidget* aba, const QString& arquivo) {
  // Tabs 5, 6, 8 and 9 are shown only when they are the page being drawn, so each picture holds
  // just one of them.
  for (int oculta : {5, 6, 8, 9})
    j.PCConfigura->setTabVisible(oculta, j.PCConfigura->widget(oculta) == aba);
  // The page is also made visible by its own index, which covers a page outside those four fixed
  // indexes.
  j.PCConfigura->setTabVisible(j.PCConfigura->indexOf(aba), true);
  j.PCConfigura->setCurrentWidget(aba);
  // The wait lets pending layout and paint events run before the window is grabbed.
  QTest::qWait(200);
  QPixmap foto = j.grab();
  // A failed save is reported on stderr and the run goes on; the size line is printed either way.
  if (!foto.save(arquivo)) std::cerr << "could not save " << arquivo.toStdString() << "\n";
  std::cout << arquivo.toStdString() << " " << foto.width() << "x" << foto.height() << "\n";
}

// main sets this before any call to Aba, which dereferences it without a check.
TfmConfiguraEC* janela = nullptr;

// The window's tab page holding `controle`.
QWidget* Aba(QWidget* controle) {
  // Checking ancestry finds the page even when the control sits inside nested containers on it;
  // nullptr comes back when no page holds the control.
  for (int i = 0; i < janela->PCConfigura->count(); ++i)
    if (janela->PCConfigura->widget(i)->isAncestorOf(controle))
      return janela->PCConfigura->widget(i);
  return nullptr;
}

// One product record in the shape the SOAP store answers with; the SKU is reused as its name.
net::Json Produto(const std::string& id, const std::string& sku) {
  return {{"product_id", id},
          {"sku", sku},
          {"name", sku},
          {"set", "4"},
          {"type", "simple"},
          {"category_ids", net::Json::array()},
          {"website_ids", net::Json::array({"1"})}};
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  // The output folder is the first argument, else "telas" relative to the working directory.
  const QString pasta = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("telas");
  QDir().mkpath(pasta);
  // Messages are printed and answered with true instead of being shown, so nothing waits for a
  // click under a headless display.
  desktop::SetExibidorMensagens([](QWidget*, const desktop::Mensagem& m, bool) {
    std::cout << "message: " << m.Texto.toStdString() << "\n";
    return true;
  });
  erpteste::Home home("ferramentas_telas");
  erpteste::BaseErp base = erpteste::Cria(erpteste::Tipo::FirebirdEmbarcado, "ferramentas_telas");
  base.GravaJovIni(home.Pasta());
  {
    auto c = base.Conecta();
    // The ID_ECOM values inserted below match the product ids the SOAP store lists for each SKU,
    // e.g. 1001/001/P gets 11 and SKU 1001-001-P has product_id "11".
    erpteste::Executa(*c, "ALTER TABLE PA_ITEN_001 ADD ID_ECOM VARCHAR(15)");
    erpteste::Executa(*c, "ALTER TABLE NOTA_001 ADD CODCLI VARCHAR(5)");
    erpteste::Executa(*c,
                      "INSERT INTO NOTA_001 (FATURA, DT_EMISSAO, IMPRESSO, CODCLI) VALUES "
                      "('1', CURRENT_DATE, 'S', '00001')");
    // Each row is CODIGO, COR, TAM, DEPOSITO and ID_ECOM; all are in depot 03, which the deletion
    // tab queries later.
    for (const char* i : {"'1001', '001', 'P', '03', '11'", "'1001', '001', 'M', '03', '12'",
                          "'1001', '002', 'M', '03', '13'", "'2001', '001', '40', '03', '21'",
                          "'2001', '001', '42', '03', '22'"})
      erpteste::Executa(*c, std::string("INSERT INTO PA_ITEN_001 (CODIGO, COR, TAM, DEPOSITO, "
                                        "ID_ECOM) VALUES (") +
                                i + ")");
  }
  // The Senha here equals the apiKey written for the SOAP store, so that store accepts the login.
  home.GravaConfiguracao(
      "[OPCAO]\r\nOpcao=1\r\n[Site]\r\nUsuario=jovsync\r\nSenha=good-key\r\n"
      "[Exporta]\r\nTabela=01\r\nDeposito=01\r\n");

  fakes::FakePlatformServer loja;
  // Three references combine an inserted code, colour and size; 9999-X matches no inserted row.
  loja.On("GET", "/products/variants", fakes::CannedReply(200, R"({"Variants":[
            {"Variant":{"id":"501","reference":"1001001-M"}},
            {"Variant":{"id":"502","reference":"1001001-P"}},
            {"Variant":{"id":"503","reference":"1001002-M"}},
            {"Variant":{"id":"599","reference":"9999-X"}}]})"));
  // Every order id gets this same canned order, including the /orders/7 sent by the request
  // tester.
  loja.On("GET", "/orders/{id}", fakes::CannedReply(200, R"({"Order":{"id":"7","status":"PAGO",
            "total":"149.90","Customer":{"name":"Ana Souza"}}})"));

  TfmConfiguraEC j;
  janela = &j;
  j.show();
  j.FormCreate();

  // Request tester.
  j.EdtEndereco->setText(QString::fromStdString(loja.BaseUrl()));
  j.PCConfigura->setTabVisible(j.PCConfigura->indexOf(Aba(j.edtReqEndereco)), true);
  j.PCConfigura->setCurrentWidget(Aba(j.edtReqEndereco));
  j.edtReqBusca->setText("/orders/7");
  j.mReqParametros->setPlainText("access_token=abc123\nfields=status,total");
  j.mReqCabecalho->setPlainText("Accept=application/json");
  j.btnReqEnviarClick();
  Salva(j, Aba(j.edtReqEndereco), pasta + "/ferramentas-1-requisicoes.png");

  // Tray products.
  j.cbComunicacoes->setCurrentIndex(9);
  // The platform index changes first, so the platform's fields are set up before they are filled.
  j.AjustaCamposPlataforma();
  j.EdtEndereco->setText(QString::fromStdString(loja.BaseUrl()));
  j.edtToken->setText("tok");
  j.edtProdERP->setText("1001");
  // The ERP lookup runs before the API lookup, so both results are on the tab when it is drawn.
  j.btnConsProdERPClick();
  j.btnConsProdAPIClick();
  Salva(j, Aba(j.edtProdERP), pasta + "/ferramentas-2-produtos-tray.png");

  // Customer file.
  j.edtArqClientes->setText(QString::fromStdString(home.Programa() + "clientes.csv"));
  j.btnExportaClick();
  Salva(j, Aba(j.DtInicial), pasta + "/ferramentas-3-exportacao-inicial.png");

  // Product deletion against the PHP SOAP store.
  if (std::string why = magento::test::PhpSoapStore::Unavailable(); !why.empty()) {
    // Without a SOAP store the run ends with exit code 0 after the first three pictures.
    std::cerr << "no SOAP store: " << why << "\n";
    return 0;
  }
  const std::string dados = home.Programa() + "loja.json";
  net::Json casos;
  // Each SKU maps to a one-product list, so a product list filtered by that SKU returns just that
  // product.
  for (auto [id, sku] : {std::pair{"10", "1001"},
                         {"11", "1001-001-P"},
                         {"12", "1001-001-M"},
                         {"13", "1001-002-M"},
                         {"21", "2001-001-40"},
                         {"22", "2001-001-42"}})
    casos[sku] = net::Json::array({Produto(id, sku)});
  net::Json ops;
  // "__by" names the request field whose value picks a case; any other value gets the default.
  ops["catalogProductList"] = {{"__by", "filters.filter.complexObjectArray.value"},
                               {"cases", casos},
                               {"default", net::Json::array()}};
  // Deleting product 22 gets 0 and every other id gets 1, so the result picture shows mixed
  // outcomes.
  ops["catalogProductDelete"] = {{"__by", "productId"}, {"cases", {{"22", 0}}}, {"default", 1}};
  // The store reads this file through STORE_DATA, so it is written before the store is started.
  std::ofstream(dados) << net::Json{{"apiKey", "good-key"}, {"ops", ops}}.dump();
  magento::test::PhpSoapStore soap(magento::test::ReferenceWsdl(), JOV_CONNECTOR_STORE,
                                   {"STORE_DATA=" + dados});
  j.cbComunicacoes->setCurrentIndex(1);
  j.AjustaCamposPlataforma();
  j.EdtEndereco->setText(QString::fromStdString(soap.WsdlUrl()));
  j.EdtUsuario->setText("jovsync");
  j.EdtSenha->setText("good-key");
  j.PCConfigura->setCurrentWidget(Aba(j.edtDeposito));
  // Depot 03 holds every grade item inserted above.
  j.edtDeposito->setText("03");
  j.btnConsultaDelecaoClick();
  Salva(j, Aba(j.edtDeposito), pasta + "/ferramentas-4-excluir-lista.png");
  // The deletion acts on the list just consulted, and the result is drawn on the same tab.
  j.btnExcluiProdClick();
  Salva(j, Aba(j.edtDeposito), pasta + "/ferramentas-5-excluir-resultado.png");
  return 0;
}
