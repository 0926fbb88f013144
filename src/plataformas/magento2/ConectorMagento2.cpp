// The Magento 2 REST transport and text routines shared by TMagentoREST and TMagentoQel.
#include "plataformas/magento2/ConectorMagento2.h"

#include <exception>

#include "integracao/UntFuncoes.h"
#include "jovlib/db/JovQuery.h"
#include "plataformas/kit/LeituraJson.h"
#include "rtl/DateTime.h"
#include "rtl/Strings.h"

namespace plataformas {

namespace {

// The number in the 1-based characters [inicio, inicio + tamanho) of `texto`, or `padrao`.
int Parte(const std::string& texto, int inicio, int tamanho, int padrao) {
  // rtl::Copy counts from 1, so a text shorter than the window yields a shorter or empty part.
  // Only parts made wholly of digits reach StrToIntDef: "05" gives 5, while "5/" or " 5" gives
  // padrao.
  const std::string parte = rtl::Copy(texto, inicio, tamanho);
  if (parte.empty()) return padrao;
  for (char c : parte)
    if (c < '0' || c > '9') return padrao;
  return rtl::StrToIntDef(parte, padrao);
}

}  // namespace

// The name "Magento" goes to ConectorRest; tempo_ is kept only for Rest() to use as the total time
// of each request.
ConectorMagento2::ConectorMagento2(std::chrono::milliseconds tempo)
    : ConectorRest("Magento"), tempo_(tempo) {}

ConfiguracaoRest ConectorMagento2::Rest() const {
  // Built afresh on each call and the token read each time, so a session opened after the token
  // request carries the token.
  const std::string token = TokenPortador();
  // Without a token yet (the token request itself) no Authorization header goes.
  ConfiguracaoRest c = ConfiguracaoPadrao(
      token.empty() ? nullptr : std::make_shared<net::BearerAuthenticator>(token));
  c.pausa = std::chrono::milliseconds(500);
  c.tempoTotal = tempo_;
  return c;
}

std::optional<std::string> ConectorMagento2::ErroNoCorpo(const integracao::JsonNode& raiz) const {
  return MembroDeErro(raiz, {"message"});
}

std::optional<std::string> ConectorMagento2::MensagemRetorno(const SessaoRest& sessao) {
  return MensagemJson(sessao, [](const integracao::JsonNode& raiz) { return raiz["message"]; });
}

std::optional<integracao::JsonNode> ConectorMagento2::BuscaClienteAPI(const std::string& id) {
  RegistraLog("Inicio da busca dos dados do cliente ID " + id + " na API", "I");
  std::optional<integracao::JsonNode> cliente;
  {
    // Scoped in the block so the session ends before the closing log line.
    SessaoRest sessao(Rest());
    const Falha falha{.chave = id,
                      .evento = "Busca de Cliente",
                      .log = "Não foi possível buscar os dados do cliente ID " + id + ".",
                      .descricao = "Nao foi possivel buscar os dados do cliente.",
                      .umaVez = true};
    // Only status 200 counts; otherwise Requisita reports with falha and cliente stays empty.
    if (Requisita(sessao, net::HttpMethod::Get,
                  Recurso("/rest/default/V1/customers/{id}").Segmento("id", id), nullptr, {200},
                  falha)) {
      const integracao::JsonNode conta = sessao.JsonRetorno();
      // A 200 reply that is an array or a scalar is reported as a read failure, still leaving no
      // customer.
      if (conta.IsObject())
        cliente = conta;
      else
        FalhaLeitura(sessao, falha, "A resposta não é um objeto JSON");
    }
  }
  RegistraLog("Fim da busca dos dados do cliente ID " + id + " na API", "I");
  return cliente;
}

// The three parts go in as bound parameters, never spliced into the SQL text; any matching row
// answers true, none answers false.
bool ConectorMagento2::ExisteItemERP(const SkuMagento& item) {
  auto query = NovaQuery();
  query->SQL().Add("SELECT PAITEN.CODIGO FROM " + DBLocal("PA_ITEN") + " PAITEN ");
  query->SQL().Add("WHERE PAITEN.CODIGO = :CODIGO AND PAITEN.COR = :COR AND PAITEN.TAM = :TAM");
  query->ParamByName("CODIGO").SetAsString(item.codigo);
  query->ParamByName("COR").SetAsString(item.cor);
  query->ParamByName("TAM").SetAsString(item.tam);
  query->Open();
  return !query->Eof();
}

EnderecoMagento ConectorMagento2::Rua(const integracao::JsonNode& endereco) {
  EnderecoMagento e;
  // SeparaEndereco empties e before checking, so a street not of four lines returns four empty
  // parts along with the error log.
  if (!SeparaEndereco(endereco["street"], e))
    RegistraLog("Não foi possível buscar o endereço do cliente ", "E");
  return e;
}

void ConectorMagento2::Principal(LinhaCDS& c, const EnderecoMagento& e,
                                 const integracao::JsonNode& endereco) {
  c.Texto("ENDERECO", e.rua);
  c.Texto("NUM_END", e.numero);
  c.Texto("COMPLEMENTO", e.complemento);
  c.Texto("BAIRRO", e.bairro);
  c.Texto("CEP", integracao::SoNumeros(integracao::LeCampoJSON(endereco, "postcode")));
  c.Texto("TELEFONE", integracao::LeCampoJSON(endereco, "telephone", true));
}

// Unlike Principal and Entrega, billing writes no complement column.
void ConectorMagento2::Cobranca(LinhaCDS& c, const EnderecoMagento& e,
                                const integracao::JsonNode& endereco) {
  c.Texto("END_COB", e.rua);
  c.Texto("NUM_COB", e.numero);
  c.Texto("BAIRRO_COB", e.bairro);
  c.Texto("CEP_COB", integracao::SoNumeros(integracao::LeCampoJSON(endereco, "postcode")));
}

void ConectorMagento2::Entrega(LinhaCDS& c, const EnderecoMagento& e,
                               const integracao::JsonNode& endereco, bool complemento) {
  c.Texto("END_ENT", e.rua);
  c.Texto("NUM_ENT", e.numero);
  if (complemento) c.Texto("COMP_ENT", e.complemento);
  c.Texto("BAIRRO_ENT", e.bairro);
  c.Texto("CEP_ENT", integracao::SoNumeros(integracao::LeCampoJSON(endereco, "postcode")));
}

void ConectorMagento2::Cep(PedidoMapeado& p, const integracao::JsonNode& endereco) {
  // Trimmed after extraction, so a code that comes out blank is not listed.
  const std::string cep =
      rtl::Trim(integracao::SoNumeros(integracao::LeCampoJSON(endereco, "postcode")));
  if (cep.empty()) return;
  // Codes already listed for this order are skipped: the first address with a given code sets its
  // city, and a later address with the same code adds nothing.
  for (const auto& c : p.ceps)
    if (c.cep == cep) return;
  p.ceps.push_back({cep, integracao::LeCampoJSON(endereco, "city", true), ""});
}

void ConectorMagento2::EnderecosConta(const integracao::JsonNode& conta, PedidoMapeado& p,
                                      bool complementoEntrega) {
  const auto verdadeiro = [](const integracao::JsonNode& no, const char* membro) {
    const std::string v = integracao::LeCampoJSON(no, membro, true);
    // Only the texts TRUE and 1 count as set; any other value, or a missing member, does not.
    return v == "TRUE" || v == "1";
  };
  const integracao::JsonNode enderecos = conta["addresses"];
  // A missing, non-array or empty addresses member leaves the customer row untouched.
  if (!enderecos.IsArray() || enderecos.Count() == 0) return;
  // The first address fills the main columns first; a later default shipping address overwrites
  // them, so with [A, B] where only B is default shipping, the main columns end as B.
  if (enderecos[0].IsObject()) {
    Principal(p.cliente, Rua(enderecos[0]), enderecos[0]);
    Cep(p, enderecos[0]);
  }
  // The loop starts at 0 again, so the first address is also checked for the default billing and
  // shipping roles.
  for (std::size_t i = 0; i < enderecos.Count(); ++i) {
    const integracao::JsonNode endereco = enderecos[i];
    if (!endereco.IsObject()) continue;
    if (verdadeiro(endereco, "default_billing")) {
      Cobranca(p.cliente, Rua(endereco), endereco);
      Cep(p, endereco);
    }
    if (verdadeiro(endereco, "default_shipping")) {
      // The street is split once for both main and delivery columns, so a malformed one logs a
      // single error here.
      const EnderecoMagento e = Rua(endereco);
      Principal(p.cliente, e, endereco);
      Entrega(p.cliente, e, endereco, complementoEntrega);
      Cep(p, endereco);
    }
  }
}

std::string ConectorMagento2::Prazos(int parcelas) {
  std::string texto;
  // Terms are 30 days apart, each padded on the right to three characters: 3 gives "30 60 90 ",
  // while 4 gives "30 60 90 120" since 120 already fills three. Zero or fewer instalments give an
  // empty text.
  for (int i = 1; i <= parcelas; ++i) {
    std::string prazo = std::to_string(i * 30);
    if (prazo.size() < 3) prazo.resize(3, ' ');
    texto += prazo;
  }
  return texto;
}

std::string ConectorMagento2::ConverteData(const std::string& texto) {
  int ano = 0, mes = 0, dia = 0;
  // Today's date is decoded first so each part that Parte rejects keeps today's value.
  rtl::DecodeDate(rtl::Date(), ano, mes, dia);
  // Fixed positions: day at 1-2, month at 4-5, year at 7-10; the separators are not checked.
  // "05/03/2024" gives "2024-3-5", since to_string adds no zero padding.
  dia = Parte(texto, 1, 2, dia);
  mes = Parte(texto, 4, 2, mes);
  ano = Parte(texto, 7, 4, ano);
  return std::to_string(ano) + "-" + std::to_string(mes) + "-" + std::to_string(dia);
}

std::string ConectorMagento2::RemoveAspas(const std::string& texto) {
  std::string r = texto;
  // Each end loses at most one quote; a text that is a single quote becomes empty after the first
  // erase, so the second check is skipped.
  if (!r.empty() && r.front() == '"') r.erase(0, 1);
  if (!r.empty() && r.back() == '"') r.pop_back();
  return r;
}

bool ConectorMagento2::SeparaEndereco(const integracao::JsonNode& linhas,
                                      EnderecoMagento& endereco) {
  endereco = {};
  if (!linhas.IsArray() || linhas.Count() != 4) return false;
  const auto linha = [&](std::size_t i) { return RemoveAspas(linhas[i].Text()); };
  endereco = {linha(0), linha(1), linha(2), linha(3)};
  return true;
}

SkuMagento ConectorMagento2::SeparaSKU(const std::string& sku) {
  std::vector<std::string> partes;
  std::string atual;
  // Splits on every hyphen, keeping empty parts: "ABC-" gives parts "ABC" and "", so colour is
  // empty and size "0".
  for (char c : sku) {
    if (c == '-') {
      partes.push_back(atual);
      atual.clear();
    } else {
      atual += c;
    }
  }
  partes.push_back(atual);
  switch (partes.size()) {
    case 1:
      // No hyphen: the whole SKU is the code, and colour and size default to "0"; an empty SKU
      // gives an empty code.
      return {sku, "0", "0"};
    case 2:
      return {partes[0], partes[1], "0"};
    case 3:
      return {partes[0], partes[1], partes[2]};
    default: {
      // The last two parts are colour and size; the code keeps its own hyphens.
      std::string codigo = partes[0];
      // Joins the parts before the last two: "A-B-AZ-P" has four parts and gives code "A-B",
      // colour "AZ", size "P".
      for (std::size_t i = 1; i + 2 < partes.size(); ++i) codigo += "-" + partes[i];
      return {codigo, partes[partes.size() - 2], partes.back()};
    }
  }
}

}  // namespace plataformas
