// New store orders, with their customers and items, into the client datasets.
#include <exception>
#include <stdexcept>

#include "integracao/UntFuncoes.h"
#include "jovlib/data/ClientDataSet.h"
#include "plataformas/shopify/TShopify.h"
#include "rtl/Strings.h"

using integracao::JsonNode;
using integracao::LeCampoJSON;
using integracao::LeValorJSON;

namespace {

// Store texts reach the ERP upper-cased.
std::string Texto(const JsonNode& no, std::string_view caminho) {
  return LeCampoJSON(no, caminho, true);
}

bool Tem(const JsonNode& no, std::string_view membro) {
  return !no[membro].IsNil();
}

void Abre(data::ClientDataSet& cds) {
  if (!cds.Active()) cds.Open();
  cds.EmptyDataSet();
}

}  // namespace

bool TShopify::CarregaCDS() {
  RegistraLog("Inicio da importação dos dados da API", "I");
  bool resposta = true;
  try {
    if (!FCDSClientes->Active()) {
      FCDSClientes->Open();
      FCDSPedidos->Open();
      FCDSPedItens->Open();
      FCDSCEPs->Open();
    }
    for (auto* cds : {FCDSClientes.get(), FCDSPedidos.get(), FCDSPedItens.get(), FCDSCEPs.get()})
      Abre(*cds);
    for (const JsonNode& pedido : FJSONPedidos) {
      if (!pedido.IsObject()) continue;
      const std::string id = LeCampoJSON(pedido, "id");
      LeituraPedido leitura;
      try {
        if (ExistePedidoCliente(id)) continue;
        LePedido(pedido, id, leitura);
      } catch (const std::exception& e) {
        DescartaPedido(leitura);
        RegistraLog("Não foi possível importar o pedido " + id + " para API. Exceção " + e.what(),
                    "E");
      }
    }
  } catch (const std::exception& e) {
    RegistraLog(
        std::string("Não foi possível fazer a importação dos dados da API. Exceção ") + e.what(),
        "E");
    resposta = false;
  }
  RegistraLog("Fim da importação dos dados da API", "I");
  return resposta;
}

void TShopify::LePedido(const JsonNode& pedido, const std::string& id, LeituraPedido& leitura) {
  RegistraLog("Inicio da leitura do pedido " + id + " da API ", "I");
  // An order is tied to its own customer only, never to the row read for another order.
  const std::string codCli = LeCliente(pedido, leitura);
  RegistraLog("Inicio da leitura do pedido " + id + " na API ", "I");
  leitura.numero = rtl::IntToStr(FCDSPedidos->RecordCount() + 1);
  LeCabecalho(pedido, id, codCli, leitura.numero);
  RegistraLog("Fim da leitura do pedido " + id + " na API", "I");
  RegistraLog("Inicio da leitura dos itens do pedido " + id + " na API", "I");
  LeItens(pedido, leitura.numero);
  RegistraLog("Fim da leitura dos itens do pedido " + id + " na API", "I");
}

std::string TShopify::LeCliente(const JsonNode& pedido, LeituraPedido& leitura) {
  const JsonNode cliente = pedido["customer"];
  if (!cliente.IsObject())
    throw std::runtime_error("Pedido sem cliente");
  const JsonNode endereco = cliente["default_address"];
  if (!endereco.IsObject())
    throw std::runtime_error("Cliente sem endereço padrão");

  const std::string cnpj = integracao::SoNumeros(LeCampoJSON(endereco, "company"));
  // Customers without a document are different people: each keeps a row of its own.
  const bool novo = cnpj.empty() || !FCDSClientes->Locate("CNPJ", data::Value(cnpj));
  if (novo) {
    const int codCli = FCDSClientes->RecordCount() + 1;
    FCDSClientes->Append();
    FCDSClientes->FieldByName("CODCLI").SetAsString(rtl::IntToStr(codCli));
  } else {
    FCDSClientes->Edit();
  }
  const std::string nome = Texto(cliente, "first_name") + " " + Texto(cliente, "last_name");
  RegistraLog("Inicio da leitura do cliente " + nome + " CPF/CNPJ " + cnpj + " da API ", "I");
  FCDSClientes->FieldByName("CNPJ").SetAsString(cnpj);
  FCDSClientes->FieldByName("NOME").SetAsString(nome);
  FCDSClientes->FieldByName("EMAIL").SetAsString(Texto(cliente, "email"));
  FCDSClientes->FieldByName("ENDERECO").SetAsString(Texto(endereco, "address1"));
  FCDSClientes->FieldByName("BAIRRO").SetAsString(Texto(endereco, "address2"));
  FCDSClientes->FieldByName("CEP").SetAsString(integracao::SoNumeros(Texto(endereco, "zip")));
  LeEnderecoNotas(pedido);
  CopiaEnderecos(pedido, endereco);
  RegistraCEP(endereco);
  FCDSClientes->Post();
  leitura.clienteNovo = novo;
  RegistraLog("Fim da leitura do cliente " + nome + " CPF/CNPJ " + cnpj + " da API ", "I");
  return FCDSClientes->FieldByName("CODCLI").AsString();
}

// Street, number, complement and district that the checkout keeps as note attributes.
void TShopify::LeEnderecoNotas(const JsonNode& pedido) {
  static const std::pair<const char*, const char*> kNotas[] = {
      {"shipping_street_name", "ENDERECO"},
      {"shipping_street_number", "NUM_END"},
      {"shipping_street_complement", "COMPLEMENTO"},
      {"shipping_neighborhood", "BAIRRO"},
  };
  const JsonNode notas = pedido["note_attributes"];
  for (std::size_t i = 0; i < notas.Count(); ++i) {
    const std::string nome = LeCampoJSON(notas[i], "name");
    for (const auto& [chave, coluna] : kNotas)
      if (rtl::SameText(nome, chave))
        FCDSClientes->FieldByName(coluna).SetAsString(Texto(notas[i], "value"));
  }
}

void TShopify::CopiaEnderecos(const JsonNode& pedido, const JsonNode& endereco) {
  const std::string recebedor =
      Tem(pedido, "shipping_address") ? Texto(pedido["shipping_address"], "name") : "";
  auto valor = [&](const char* coluna) { return FCDSClientes->FieldByName(coluna).AsString(); };
  static const std::pair<const char*, const char*> kCopias[] = {
      {"END_ENT", "ENDERECO"}, {"BAIRRO_ENT", "BAIRRO"}, {"CEP_ENT", "CEP"}, {"NUM_ENT", "NUM_END"},
      {"END_COB", "ENDERECO"}, {"BAIRRO_COB", "BAIRRO"}, {"CEP_COB", "CEP"}, {"NUM_COB", "NUM_END"},
  };
  for (const auto& [destino, origem] : kCopias)
    FCDSClientes->FieldByName(destino).SetAsString(valor(origem));
  FCDSClientes->FieldByName("COMP_ENT").SetAsString(valor("COMPLEMENTO") + " - AC/" + recebedor);
  FCDSClientes->FieldByName("TELEFONE").SetAsString(Texto(endereco, "phone"));
}

void TShopify::RegistraCEP(const JsonNode& endereco) {
  const std::string cep = FCDSClientes->FieldByName("CEP").AsString();
  for (FCDSCEPs->First(); !FCDSCEPs->Eof(); FCDSCEPs->Next())
    if (FCDSCEPs->FieldByName("CEP").AsString() == rtl::Trim(cep)) return;
  FCDSCEPs->Append();
  FCDSCEPs->FieldByName("CEP").SetAsString(cep);
  FCDSCEPs->FieldByName("CIDADE").SetAsString(Texto(endereco, "city"));
  FCDSCEPs->Post();
}

void TShopify::LeCabecalho(const JsonNode& pedido, const std::string& id, const std::string& codCli,
                           const std::string& numero) {
  std::string transacao;
  for (const JsonNode& t : BuscaPagamentos(id))
    if (rtl::SameText(LeCampoJSON(t, "message"), "Completed"))
      transacao = LeCampoJSON(t, "authorization");

  const rtl::TDateTime data = integracao::DataISO(LeCampoJSON(pedido, "created_at"));
  FCDSPedidos->Append();
  FCDSPedidos->FieldByName("CODCLI").SetAsString(codCli);
  FCDSPedidos->FieldByName("NUMERO").SetAsString(numero);
  FCDSPedidos->FieldByName("DTDIGITA").SetAsDateTime(data);
  FCDSPedidos->FieldByName("DT_EMISSAO").SetAsDateTime(data);
  FCDSPedidos->FieldByName("PED_CLI").SetAsString(id);
  FCDSPedidos->FieldByName("PGTO").SetAsString("0");
  FCDSPedidos->FieldByName("RIS").SetAsString(Texto(pedido, "order_number"));
  FCDSPedidos->FieldByName("ID_TRANSACAO").SetAsString(transacao);
  FCDSPedidos->FieldByName("TAB_TRANS").SetAsString("");
  const JsonNode fretes = pedido["shipping_lines"];
  if (fretes.IsArray()) {
    if (fretes.Count() > 0) {
      const JsonNode frete = fretes[0];
      FCDSPedidos->FieldByName("FRETE").SetAsFloat(LeValorJSON(frete, "price"));
      const std::string codigo = rtl::RightStr(LeCampoJSON(frete, "code"), 4);
      if (ExisteTransportadora(codigo)) FCDSPedidos->FieldByName("TAB_TRANS").SetAsString(codigo);
    }
    FCDSPedidos->FieldByName("CIF").SetAsString("1");
  }
  FCDSPedidos->Post();
}

void TShopify::LeItens(const JsonNode& pedido, const std::string& numero) {
  const JsonNode itens = pedido["line_items"];
  for (std::size_t i = 0; i < itens.Count(); ++i) {
    const JsonNode item = itens[i];
    std::string codigo, cor = "0", tam = "0";
    const std::string chave = LeCampoJSON(item, FbExpCoresTamanhos ? "variant_id" : "product_id");
    if (!BuscaProdutoERP(chave, codigo, cor, tam)) continue;
    const double qtde = LeValorJSON(item, "quantity");
    const double preco = LeValorJSON(item, "price");
    double precoFinal = preco;
    // Without a quantity there is nothing to share the discount over.
    if (FbDescontoSite && qtde != 0) {
      const JsonNode descontos = item["discount_allocations"];
      const double desconto = descontos.Count() > 0 ? LeValorJSON(descontos[0], "amount") : 0;
      precoFinal = (qtde * preco - desconto) / qtde;
    }
    FCDSPedItens->Append();
    FCDSPedItens->FieldByName("NUMERO").SetAsString(numero);
    FCDSPedItens->FieldByName("CODIGO").SetAsString(codigo);
    FCDSPedItens->FieldByName("COR").SetAsString(cor);
    FCDSPedItens->FieldByName("TAM").SetAsString(tam);
    FCDSPedItens->FieldByName("QTDE").SetAsFloat(qtde);
    FCDSPedItens->FieldByName("PRECO_ORIG").SetAsFloat(preco);
    FCDSPedItens->FieldByName("PRECO").SetAsFloat(precoFinal);
    FCDSPedItens->Post();
  }
}

// Takes out what a failed order left: its pending rows, its posted order and items, and
// the customer row appended for it, so that no half-read order is written.
void TShopify::DescartaPedido(const LeituraPedido& leitura) {
  for (auto* cds : {FCDSClientes.get(), FCDSPedidos.get(), FCDSPedItens.get(), FCDSCEPs.get()})
    if (cds->Active() && cds->State() != data::DataSetState::Browse) cds->Cancel();
  if (!leitura.numero.empty()) {
    for (auto* cds : {FCDSPedItens.get(), FCDSPedidos.get()}) {
      cds->First();
      while (!cds->Eof()) {
        if (cds->FieldByName("NUMERO").AsString() == leitura.numero)
          cds->Delete();
        else
          cds->Next();
      }
    }
  }
  if (leitura.clienteNovo && FCDSClientes->RecordCount() > 0) {
    FCDSClientes->Last();
    FCDSClientes->Delete();
  }
}
