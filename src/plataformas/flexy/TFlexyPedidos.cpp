// Paid orders of the Flexy store into the client datasets, page by page.
#include <exception>

#include "integracao/UntFuncoes.h"
#include "jovlib/data/ClientDataSet.h"
#include "jovlib/data/FieldConvert.h"
#include "jovlib/db/JovQuery.h"
#include "plataformas/flexy/FlexyEntrega.h"
#include "plataformas/flexy/FlexyTextos.h"
#include "plataformas/flexy/TFlexy.h"
#include "plataformas/kit/Paginacao.h"
#include "rtl/Exceptions.h"
#include "rtl/Strings.h"

using integracao::JsonNode;

namespace {

constexpr int kTamanhoPagina = 100;
const char* const kImportacao = "Importacao de Pedidos";

bool EObjeto(const JsonNode& no) {
  return no.IsObject();
}

std::string Campo(data::DataSet& ds, const char* nome) {
  return ds.FieldByName(nome).AsString();
}

void Grava(data::DataSet& ds, const char* nome, const std::string& valor) {
  ds.FieldByName(nome).SetAsString(valor);
}

// Drops every row whose field `campo` holds `valor`.
void ApagaLinhas(data::ClientDataSet& ds, const char* campo, const std::string& valor) {
  if (!ds.Active()) return;
  while (ds.Locate(campo, data::Value(valor))) ds.Delete();
}

void CancelaEdicao(data::ClientDataSet& ds) {
  if (ds.Active() && ds.State() != data::DataSetState::Browse) ds.Cancel();
}

// The postal code is registered by the order writing only when the pass knows its city.
void RegistraCEP(data::ClientDataSet& ceps, const std::string& cep, const std::string& cidade,
                 const std::string& uf) {
  if (ceps.Locate("CEP", data::Value(rtl::Trim(cep)))) return;
  ceps.Append();
  Grava(ceps, "CEP", cep);
  Grava(ceps, "CIDADE", cidade);
  Grava(ceps, "UF", uf);
  ceps.Post();
}

}  // namespace

std::shared_ptr<const integracao::JsonDocument> TFlexy::BuscaPedidosPagina(
    const std::string& pagina, const std::string& offset) {
  try {
    const std::string hoje = rtl::FormatDateTime("yyyy-mm-dd", rtl::Date(), FFormato);
    std::string recurso = "/orders?offset=" + offset + "&limit=100";
    if (FStatusPed.empty()) {
      const std::string de = rtl::FormatDateTime("yyyy-mm-dd", FDataInicial - 1, FFormato);
      recurso += "&statusFilter=status.paid&statusChangeFrom=" + de + "&statusChangeTo=" + hoje;
    } else {
      const std::string de = rtl::FormatDateTime("yyyy-mm-dd", FDataInicial - 10, FFormato);
      recurso += "&status=" + FStatusPed + "&from=" + de + "&to=" + hoje;
    }
    ExecutaRequisicao(net::HttpMethod::Get, recurso);
    if (!StatusRetorno(200)) return nullptr;
    auto pagina_ = integracao::JsonDocument::Parse(ConteudoRetorno());
    if (!pagina_->Tree().is_array()) throw rtl::Exception("A resposta não é uma lista de pedidos");
    return pagina_;
  } catch (const std::exception& e) {
    Falha(pagina, "Busca de Pedidos",
          std::string("Nao foi possivel buscar os pedidos na pagina. Excecao: ") + e.what());
    return nullptr;
  }
}

bool TFlexy::ConectaEndereco() {
  try {
    CriaREST();
    FJSONPedidos = BuscaPedidosPagina("1", "0");
    LiberaREST();
    return true;
  } catch (const std::exception& e) {
    LiberaREST();
    Falha("", "Conecta API", std::string("Nao foi possivel conectar na API. Excecao: ") + e.what());
    return false;
  }
}

bool TFlexy::BuscaDados() {
  return true;
}

bool TFlexy::CarregaCDS() {
  try {
    if (!FCDSClientes->Active()) {
      for (data::ClientDataSet* ds :
           {FCDSClientes.get(), FCDSPedidos.get(), FCDSPedItens.get(), FCDSCEPs.get()}) {
        ds->Open();
        ds->EmptyDataSet();
      }
    }
    auto query = NovaQuery();
    plataformas::PaginacaoOffset paginacao(kTamanhoPagina);
    while (LePedidosPagina(paginacao, *query)) FJSONPedidos.reset();
    return true;
  } catch (const std::exception& e) {
    Falha("", kImportacao,
          std::string("Nao foi possivel carregar os dados da API para importar. Excecao: ") +
              e.what());
    return false;
  }
}

bool TFlexy::LePedidosPagina(plataformas::PaginacaoOffset& paginacao, db::TJovQuery& query) {
  const std::string textoPagina = rtl::IntToStr(paginacao.Pagina());
  if (!FJSONPedidos) {
    CriaREST();
    try {
      FJSONPedidos = BuscaPedidosPagina(textoPagina, rtl::IntToStr(paginacao.Offset()));
    } catch (...) {
      LiberaREST();
      throw;
    }
    LiberaREST();
  }
  if (!FJSONPedidos) return false;
  const JsonNode pedidos = FJSONPedidos->Root();
  const bool proxima = paginacao.Avanca(pedidos.Count());
  try {
    for (const integracao::Json& valor : pedidos.Value()) {
      const JsonNode pedido = pedidos.Child(valor);
      std::string numero;
      try {
        numero = flexy::LeTexto(pedido["number"]);
        if (!PedidoConhecido(numero, query)) ImportaPedido(pedido);
      } catch (const std::exception& e) {
        Falha(
            numero, kImportacao,
            "Nao foi possivel buscar o pedido da pagina " + textoPagina + ". Excecao: " + e.what());
      }
    }
    FJSONPedidos.reset();
    return proxima;
  } catch (const std::exception& e) {
    FJSONPedidos.reset();
    Falha("", kImportacao,
          std::string("Nao foi possivel importar os dados da API. Excecao: ") + e.what());
    return false;
  }
}

bool TFlexy::PedidoConhecido(const std::string& pedCli, db::TJovQuery& query) {
  query.Close();
  query.SQL().Clear();
  query.SQL().Add("SELECT * FROM " + DBLocal("PEDIDO"));
  query.SQL().Add("WHERE PED_CLI = :PED_CLI");
  query.ParamByName("PED_CLI").SetAsString(pedCli);
  query.Open();
  const bool existe = !query.Eof();
  query.Close();
  return existe;
}

void TFlexy::ImportaPedido(const JsonNode& pedido) {
  // An order is linked to the customer it names, never to whichever customer row is
  // current; and it enters the datasets whole or not at all.
  if (!EObjeto(pedido["customer"])) throw rtl::Exception("Pedido sem cliente");
  PedidoEmCurso atual;
  try {
    atual.documento = MapeiaCliente(pedido["customer"], atual);
    MapeiaPedido(pedido, atual);
    const JsonNode itens = pedido["items"];
    if (!itens.IsArray()) throw rtl::EConvertError("Pedido sem itens");
    for (std::size_t i = 0; i < itens.Count(); ++i) MapeiaItem(itens[i], i == 0, atual);
    if (itens.Count() > 0) {
      atual.resumo.cep = Campo(*FCDSClientes, "CEP");
      FCDSPedido4->Append();
      Grava(*FCDSPedido4, "NUMERO", atual.numero);
      Grava(*FCDSPedido4, "OBSERVACAO2", flexy::TextoResumo(atual.resumo, FFormato));
      FCDSPedido4->Post();
    }
  } catch (...) {
    DesfazPedido(atual);
    throw;
  }
}

void TFlexy::DesfazPedido(const PedidoEmCurso& atual) {
  for (data::ClientDataSet* ds : {FCDSClientes.get(), FCDSPedidos.get(), FCDSPedItens.get(),
                                  FCDSPedido4.get(), FCDSCEPs.get()})
    CancelaEdicao(*ds);
  if (!atual.numero.empty()) {
    ApagaLinhas(*FCDSPedItens, "NUMERO", atual.numero);
    ApagaLinhas(*FCDSPedido4, "NUMERO", atual.numero);
    ApagaLinhas(*FCDSPedidos, "NUMERO", atual.numero);
  }
  if (atual.clienteNovo && !atual.codCli.empty())
    ApagaLinhas(*FCDSClientes, "CODCLI", atual.codCli);
}

std::string TFlexy::MapeiaCliente(const JsonNode& cliente, PedidoEmCurso& atual) {
  data::ClientDataSet& cds = *FCDSClientes;
  const std::string doc = flexy::LeTexto(cliente["identityNumber"]);
  if (cds.Locate("CNPJ", data::Value(doc))) {
    cds.Edit();
  } else {
    const int linhas = cds.RecordCount();
    cds.Append();
    atual.clienteNovo = true;
    Grava(cds, "CODCLI", rtl::IntToStr(linhas + 1));
  }
  atual.codCli = Campo(cds, "CODCLI");
  Grava(cds, "INSCRICAO", "");
  Grava(cds, "CNPJ", doc);
  const bool cpf = rtl::Length(doc) == 11;
  if (cpf) {
    Grava(cds, "NOME",
          flexy::LeTexto(cliente["firstName"]) + " " + flexy::LeTexto(cliente["lastName"]));
    Grava(cds, "INSCRICAO", "ISENTO");
  } else {
    Grava(cds, "NOME", flexy::LeTexto(cliente["companyName"]));
    Grava(cds, "FANTASIA", flexy::LeTexto(cliente["tradeName"]));
    try {
      const std::string inscricao = flexy::LeTexto(cliente["stateRegistration"]);
      Grava(cds, "INSCRICAO", inscricao.empty() ? "ISENTO" : inscricao);
    } catch (const std::exception& e) {
      Falha(doc, kImportacao,
            std::string("Nao foi possivel buscar a inscricao estadual do cliente na API. "
                        "Excecao: ") +
                e.what());
    }
  }
  const JsonNode endereco = cliente["address"];
  if (EObjeto(endereco)) {
    Grava(cds, "ENDERECO", flexy::LeTexto(endereco["street"]));
    Grava(cds, "BAIRRO", flexy::LeTexto(endereco["district"]));
    Grava(cds, "COMPLEMENTO", flexy::LeTexto(endereco["complement"]));
    Grava(cds, "NUM_END", flexy::LeTexto(endereco["number"]));
    Grava(cds, "CEP", flexy::LeTexto(endereco["postCode"]));
    RegistraCEP(*FCDSCEPs, Campo(cds, "CEP"), flexy::LeTexto(endereco["city"]),
                flexy::LeTexto(endereco["state"]));
  }
  Grava(cds, "EMAIL", flexy::LeTexto(cliente["email"], false));
  Grava(cds, "TELEFONE", flexy::LeTexto(cliente["primaryPhone"]));
  if (cpf) {
    cds.FieldByName("DT_NASC").SetAsDateTime(
        integracao::DataISO(flexy::LeTexto(cliente["dateOfBirth"])));
    Grava(cds, "SEXO", flexy::LeTexto(cliente["gender"]) == "1" ? "M" : "F");
  }
  cds.Post();
  return doc;
}

void TFlexy::MapeiaPedido(const JsonNode& pedido, PedidoEmCurso& atual) {
  data::ClientDataSet& cds = *FCDSPedidos;
  const int linhas = cds.RecordCount();
  cds.Append();
  atual.numero = rtl::IntToStr(linhas + 1);
  Grava(cds, "CODCLI", atual.codCli);
  Grava(cds, "NUMERO", atual.numero);
  cds.FieldByName("DTDIGITA")
      .SetAsDateTime(integracao::DataISO(flexy::LeTexto(pedido["createdAt"])));
  cds.FieldByName("DT_EMISSAO")
      .SetAsDateTime(integracao::DataISO(flexy::LeTexto(pedido["updatedAt"])));
  Grava(cds, "PED_CLI", flexy::LeTexto(pedido["number"]));
  Grava(cds, "ID_TRANSACAO", IdTransacao(pedido));
  if (!FbExpCoresTamanhos && FbExpProdutos && !FbPrecosSite) {
    const std::string tabela = TabelaPrecoPedido(atual.documento);
    if (!tabela.empty()) Grava(cds, "TAB_PRE", tabela);
  }
  const double frete = flexy::LeNumero(pedido["shippingTotal"], FFormato);
  Grava(cds, "CIF", frete == 0 ? "1" : "2");
  cds.FieldByName("FRETE").SetAsFloat(frete);
  atual.resumo.frete = frete;
  atual.resumo.bruto = flexy::LeNumero(pedido["grossAmount"], FFormato);
  atual.resumo.liquido = flexy::LeNumero(pedido["total"], FFormato);
  atual.resumo.desconto = flexy::LeNumero(pedido["promotionDiscount"], FFormato);
  cds.Post();
  atual.resumo.freteOriginal = 0;
}

std::string TFlexy::IdTransacao(const JsonNode& pedido) {
  const JsonNode gateway = pedido["orderGatewayInfo"];
  if (gateway.IsNil() || flexy::LeTexto(gateway).empty()) return "";
  const JsonNode dados = gateway["data"];
  for (std::size_t i = 0; i < dados.Count(); ++i) {
    if (flexy::LeTexto(dados[i]["code"], false) == "transaction-id")
      return flexy::LeTexto(dados[i]["value"]);
  }
  return "";
}

std::string TFlexy::TabelaPrecoPedido(const std::string& doc) {
  std::string regiao;
  BuscaRegiaoPadrao(regiao);
  if (!regiao.empty()) return "";
  std::string tabela = BuscaTabelaCliente(doc);
  if (rtl::Trim(tabela).empty()) {
    if (const TStrObj* padrao = FDadosPadraoCli.Find("TABELA")) tabela = padrao->Value;
  }
  return tabela;
}

void TFlexy::MapeiaItem(const JsonNode& item, bool primeiro, PedidoEmCurso& atual) {
  data::ClientDataSet& cds = *FCDSPedItens;
  const JsonNode variante = item["variant"];
  const std::string chave =
      EObjeto(variante) ? flexy::LeTexto(variante["referenceCode"]) : flexy::LeTexto(item["name"]);
  std::string codigo, cor, tam;
  integracao::SeparaCodigo(chave, codigo, cor, tam);
  cds.Append();
  Grava(cds, "NUMERO", atual.numero);
  Grava(cds, "CODIGO", codigo);
  Grava(cds, "COR", cor);
  Grava(cds, "TAM", tam);
  const double quantidade = flexy::LeNumeroTexto(item["quantity"], FFormato);
  const double precoOrig = flexy::LeNumeroTexto(item["unitPrice"], FFormato);
  cds.FieldByName("QTDE").SetAsFloat(quantidade);
  cds.FieldByName("PRECO_ORIG").SetAsFloat(precoOrig);
  if (!FbExpProdutos && !FbExpCoresTamanhos) cds.FieldByName("IPI").SetAsFloat(BuscaIPI(codigo));
  double razao = 0;
  if (FbDescontoSite) {
    const double desconto = flexy::LeNumero(item["promotionDiscount"], FFormato);
    if (desconto != 0) {
      const double bruto = flexy::LeNumero(item["grossAmount"], FFormato);
      razao = integracao::ArredondaMoeda(data::RoundCurrency(desconto / bruto), -4);
    }
  }
  const JsonNode entrega = item["shippingAddress"];
  if (!FbExpCoresTamanhos && FbAlteraClientes && EObjeto(entrega)) EnderecoEntrega(entrega);
  if (primeiro && EObjeto(item["shippingMethod"]))
    MetodoEnvio(item["shippingMethod"], codigo, atual);
  cds.FieldByName("PRECO").SetAsFloat(precoOrig);
  if (FbDescontoSite && razao != 0) {
    Grava(cds, "DESCONTO", flexy::TextoDesconto(razao, FFormato));
    cds.FieldByName("PRECO").SetAsFloat(precoOrig * (1 - razao));
  }
  cds.Post();
}

void TFlexy::EnderecoEntrega(const JsonNode& endereco) {
  data::ClientDataSet& cds = *FCDSClientes;
  const std::string rua = flexy::LeTexto(endereco["street"]);
  const std::string bairro = flexy::LeTexto(endereco["district"]);
  const std::string numero = flexy::LeTexto(endereco["number"]);
  const std::string cep = flexy::LeTexto(endereco["postCode"]);
  const std::string complemento = flexy::LeTexto(endereco["complement"]);
  cds.Edit();
  for (const char* sufixo : {"_ENT", "_COB"}) {
    Grava(cds, (std::string("END") + sufixo).c_str(), rua);
    Grava(cds, (std::string("BAIRRO") + sufixo).c_str(), bairro);
    Grava(cds, (std::string("NUM") + sufixo).c_str(), numero);
    Grava(cds, (std::string("CEP") + sufixo).c_str(), cep);
  }
  Grava(cds, "ENDERECO", rua);
  Grava(cds, "BAIRRO", bairro);
  Grava(cds, "COMPLEMENTO", complemento);
  Grava(cds, "NUM_END", numero);
  Grava(cds, "CEP", cep);
  cds.Post();
  RegistraCEP(*FCDSCEPs, Campo(cds, "CEP_ENT"), flexy::LeTexto(endereco["city"]),
              flexy::LeTexto(endereco["state"]));
}

void TFlexy::MetodoEnvio(const JsonNode& envio, const std::string& codigoItem,
                         PedidoEmCurso& atual) {
  data::ClientDataSet& pedidos = *FCDSPedidos;
  atual.resumo.freteOriginal = flexy::LeNumero(envio["originalPrice"], FFormato);
  const std::string transportadora = BuscaTransportadora(flexy::LeTexto(envio["name"]));
  if (!rtl::Trim(transportadora).empty()) {
    pedidos.Edit();
    Grava(pedidos, "TAB_TRANS", transportadora);
    pedidos.Post();
  }
  if (FbExpProdutos || FbExpCoresTamanhos) return;
  const rtl::TDateTime emissao = pedidos.FieldByName("DT_EMISSAO").AsDateTime();
  rtl::TDateTime data = emissao;
  try {
    const int dias = rtl::StrToIntDef(flexy::LeTexto(envio["estimatedDeliveryTo"]), 0) - 1;
    if (dias > 0) data = ProximoDiaUtil(dias, emissao);
  } catch (const std::exception& e) {
    Falha(
        codigoItem, kImportacao,
        std::string("Nao foi possivel calcular a data de entrega do pedido. Excecao: ") + e.what());
  }
  pedidos.Edit();
  pedidos.FieldByName("ENTREGA").SetAsDateTime(data);
  pedidos.Post();
}

double TFlexy::BuscaIPI(const std::string& codigo) {
  try {
    auto query = NovaQuery();
    query->SQL().Add("SELECT PROD.IPI ");
    query->SQL().Add("FROM " + DBLocal("PRODUTO") + " PROD ");
    query->SQL().Add("WHERE PROD.CODIGO = :CODIGO");
    query->ParamByName("CODIGO").SetAsString(codigo);
    query->Open();
    return query->Eof() ? 0 : query->FieldByName("IPI").AsFloat();
  } catch (const std::exception& e) {
    Falha(codigo, "Busca IPI",
          std::string("Nao foi possivel buscar o IPI do produto no ERP. Excecao: ") + e.what());
    return 0;
  }
}

std::string TFlexy::BuscaTabelaCliente(const std::string& documento) {
  try {
    auto query = NovaQuery();
    query->SQL().Add("SELECT TABELA ");
    query->SQL().Add("FROM " + DBLocal("ENTIDADE"));
    query->SQL().Add("WHERE CNPJ = :CNPJ");
    query->ParamByName("CNPJ").SetAsString(integracao::FormataCPFCNPJ(documento));
    query->Open();
    return query->Eof() ? "" : query->FieldByName("TABELA").AsString();
  } catch (const std::exception& e) {
    Falha("", "Busca Tabela",
          std::string("Nao foi possivel buscar a tabela de preco do cliente no ERP. Excecao: ") +
              e.what());
    return "";
  }
}

std::string TFlexy::BuscaTransportadora(const std::string& nome) {
  try {
    auto query = NovaQuery();
    query->SQL().Add("SELECT CODIGO, CONTATO");
    query->SQL().Add("FROM " + DBLocal("TABTRAN"));
    query->SQL().Add("WHERE UPPER(CONTATO) = UPPER(:CONTATO)");
    query->ParamByName("CONTATO").SetAsString(nome);
    query->Open();
    return query->Eof() ? "" : query->FieldByName("CODIGO").AsString();
  } catch (const std::exception& e) {
    Falha("", "Busca Transportadora",
          std::string("Nao foi possivel buscar a transportadora no ERP. Excecao: ") + e.what());
    return "";
  }
}

rtl::TDateTime TFlexy::ProximoDiaUtil(int dias, rtl::TDateTime data) {
  auto query = NovaQuery();
  query->SQL().Add("SELECT * FROM " + DBLocal("ANO"));
  query->SQL().Add("WHERE DATA = :DATA");
  query->SQL().Add("AND DIA_UTIL = 'N'");
  auto naoUtil = [&query](rtl::TDateTime dia) {
    query->Close();
    query->ParamByName("DATA").SetAsDate(rtl::DateOf(dia));
    query->Open();
    return !query->Eof();
  };
  return flexy::ProximoDiaUtil(dias, data, naoUtil);
}

double TFlexy::StrToValor(const std::string& texto) const {
  return flexy::StrToValor(texto, FFormato);
}
