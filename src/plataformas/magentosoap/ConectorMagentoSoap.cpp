/*
 * Shared code for the Magento SOAP connectors. Vincula builds the SOAP client and hooks every
 * exchange so that the last request and reply are kept masked. Loga relies on those hooks: the
 * login reply stays raw until AbreSessao registers the session id, and then CopiaLogin masks it.
 * Failures are logged, turned into events and dumped from that kept exchange. Vincula must run
 * before Loga, because the respondida_ and reply fields that Loga reads are set only by its hooks.
 */
#include "plataformas/magentosoap/ConectorMagentoSoap.h"

#include "integracao/LogServico.h"
#include "integracao/UntFuncoes.h"
#include "net/HttpClient.h"
#include "net/HttpError.h"
#include "net/SecretMask.h"
#include "net/soap/HttpSoapTransport.h"
#include "net/soap/MessageMask.h"
#include "net/soap/RemoteInterface.h"
#include "net/soap/SoapError.h"
#include "plataformas/magentosoap/TextoMagento.h"
#include "rtl/FormatSettings.h"
#include "rtl/Strings.h"

namespace plataformas {

namespace {

// Replaces every occurrence of `segredo` with "***". An empty secret would match at every position
// and insert "***" without end, hence the early return. Each search resumes just past the inserted
// mask, so "abcabc" with secret "abc" becomes "******".
void Troca(std::string& texto, const std::string& segredo) {
  if (segredo.empty()) return;
  for (std::size_t p = texto.find(segredo); p != std::string::npos; p = texto.find(segredo, p + 3))
    texto.replace(p, segredo.size(), "***");
}

}  // namespace

ConectorMagentoSoap::ConectorMagentoSoap() : ConectorRest("Magento") {}

ConectorMagentoSoap::~ConectorMagentoSoap() = default;

soap::RemoteInterface& ConectorMagentoSoap::Vincula(const std::string& porta) {
  // Throws before any client is built, so a blank address leaves the previous rio_ in place.
  if (rtl::Trim(FEnderECommerce).empty())
    throw net::HttpError(plataformas::MensagemEnderecoVazio());
  net::HttpClient cliente;
  if (!rtl::Trim(FEnderecoProxy).empty() && FPortaProxy > 0)
    cliente.SetProxy(FEnderecoProxy, FPortaProxy);
  cliente.SetConnectTimeout(std::chrono::seconds(30));
  cliente.SetTimeout(std::chrono::seconds(120));
  // Each call replaces rio_ with a new client that owns its transport and the configured
  // HttpClient.
  rio_ = std::make_unique<soap::RemoteInterface>(
      std::make_unique<soap::HttpSoapTransport>(std::move(cliente)));
  rio_->SetWSDLLocation(FEnderECommerce);
  rio_->SetService("MagentoService");
  rio_->SetPort(porta);
  // Runs before each call. It clears the previous reply and respondida_, so Dump and Loga see only
  // this exchange even if it fails before a reply arrives.
  rio_->SetOnBeforeExecute([this](std::string_view operacao, std::string& mensagem) {
    operacao_ = operacao;
    requisicao_ = Mascara(mensagem);
    resposta_.clear();
    respondida_ = false;
    FArqStream = requisicao_;
    if (copia_) copia_(operacao, requisicao_, true);
  });
  // Runs after each call. It records the size and status that CopiaLogin and Loga use when the
  // reply cannot be shown.
  rio_->SetOnAfterExecute([this](std::string_view operacao, std::string& mensagem) {
    respondida_ = true;
    tamanhoResposta_ = mensagem.size();
    statusResposta_ = rio_->LastStatus();
    // The session id is not yet in FSessionID here, so Mascara could not hide it; the raw text
    // waits in respostaLogin_.
    if (operacao == kLogin) {
      // It holds the session id in whatever form the store wrote it: Loga masks it once
      // the id is read and registered.
      respostaLogin_ = mensagem;
      return;
    }
    resposta_ = Mascara(mensagem);
    if (copia_) copia_(operacao, resposta_, false);
  });
  return *rio_;
}

// Masks the library's registered secrets first, then the current session id and API key in any
// place they appear.
std::string ConectorMagentoSoap::Mascara(std::string_view texto) const {
  std::string seguro = soap::MaskSecrets(texto);
  Troca(seguro, FSessionID);
  Troca(seguro, FSenha);
  return seguro;
}

void ConectorMagentoSoap::FalhaSoap(const std::string& prefixo, const std::exception& e,
                                    const std::string& dump) {
  // The message is masked once and used for both the log line and the dump.
  const std::string mensagem = Mensagem(e);
  RegistraLog(prefixo + mensagem, "E");
  Dump(dump, mensagem);
}

void ConectorMagentoSoap::RecusaSoap(const std::string& prefixo, const std::exception& e,
                                     const std::string& chave, const std::string& evento) {
  const std::string mensagem = Mensagem(e);
  Recusa(prefixo + mensagem, chave, evento);
  Dump("MagentoSoap", mensagem);
}

void ConectorMagentoSoap::Recusa(const std::string& mensagem, const std::string& chave,
                                 const std::string& evento) {
  RegistraEventoUmaVez(mensagem, chave, Plataforma(), evento, mensagem);
}

ConectorRest::Envio ConectorMagentoSoap::CriaSoap(
    const Criacao& registro, const std::function<void()>& envia,
    const std::function<void(const std::exception&)>& recusa,
    const std::function<bool()>& procura) {
  // Fault and not-sent errors count as a known refusal handled by `recusa`. An HTTP status error
  // counts as a request the store answered, so the record is settled later by `procura`.
  return CriaPor(registro, {.envia = envia,
                            .conhecida =
                                [](const std::exception& e) {
                                  return dynamic_cast<const soap::SoapFault*>(&e) ||
                                         dynamic_cast<const soap::SoapNotSent*>(&e);
                                },
                            .falha = recusa,
                            .motivo = [this](const std::exception& e) { return Mensagem(e); },
                            .respondida =
                                [](const std::exception& e) {
                                  return dynamic_cast<const soap::SoapHttpStatus*>(&e) != nullptr;
                                },
                            .procura = procura});
}

// Dumps the masked reply of the last exchange, or the error message when there was none, for
// example after a send failure or during login, when resposta_ is left empty.
void ConectorMagentoSoap::Dump(const std::string& dump, const std::string& mensagem) {
  if (FbSalvarExcecao && !dump.empty())
    integracao::SalvaExcecao(dump, requisicao_, Mascara(FEnderECommerce), "POST",
                             resposta_.empty() ? mensagem : resposta_);
}

bool ConectorMagentoSoap::ImportaPedidosSoap(
    const std::vector<std::string>& ids, const TextosImportacao& textos,
    const std::function<void(const std::string& id, const std::string& chave)>& importa) {
  RegistraLog(textos.inicio, "I");
  AbreDatasetsPedidos();
  // Each order has its own try block, so a failure is recorded against that order's key and the
  // loop moves on. The function still returns true.
  for (const std::string& id : ids) {
    const std::string chave = magentosoap::Normaliza(id);
    try {
      // An order whose normalized key the ERP already holds is skipped without calling `importa`.
      if (ExistePedidoCliente(chave)) continue;
      importa(id, chave);
    } catch (const PedidoIgnorado& e) {
      MantemNaJanela(0);
      RegistraEventoUmaVez(e.what(), chave, Plataforma(), "Importacao de Pedidos",
                           std::string("Pedido nao importado: ") + e.what());
    } catch (const std::exception& e) {
      // One order's fault holds that order (listed again next pass), not the later ones.
      MantemNaJanela(0);
      const std::string mensagem = Mensagem(e);
      RegistraEventoUmaVez(textos.falha + mensagem, chave, Plataforma(), "Importacao de Pedidos",
                           "Pedido nao importado: " + mensagem);
    }
  }
  RegistraLog(textos.fim, "I");
  return true;
}

void ConectorMagentoSoap::AbreSessao(std::string id) {
  FSessionID = std::move(id);
  // Registering the id lets later masking find it in log text that did not pass through Mascara.
  net::RegisterSecretValue(FSessionID);
}

void ConectorMagentoSoap::Loga(const std::function<std::string()>& login) {
  respostaLogin_.clear();
  try {
    AbreSessao(login());
  } catch (const std::exception& e) {
    // If no reply was received, the original error propagates unchanged, since no reply text could
    // leak through it.
    if (!respondida_) throw;
    CopiaLogin("");
    // The summary replaces the reply text in the copy. The raised error is built from the
    // exception and the reply size only.
    throw soap::SoapError(soap::LoginRecusado(e, tamanhoResposta_));
  }
  CopiaLogin(FSessionID);
}

// The login's reply, masked with the session id `id` it gave; without one, nothing of it
// but its status and size.
void ConectorMagentoSoap::CopiaLogin(const std::string& id) {
  // Takes the raw reply and empties the member in one step, so no unmasked copy stays behind.
  const std::string resposta = std::exchange(respostaLogin_, {});
  // With a blank id the reply can't be masked reliably, so only its status and byte count are
  // kept.
  resposta_ = rtl::Trim(id).empty() ? integracao::ResumoResposta(statusResposta_, resposta.size())
                                    : Mascara(resposta);
  if (copia_) copia_(kLogin, resposta_, false);
}

void ConectorMagentoSoap::EncerraSessao(const std::function<void()>& fim) {
  // Without a session, `fim` is not called.
  if (FSessionID.empty()) return;
  try {
    fim();
  } catch (const std::exception& e) {
    RegistraLog("Erro ao encerrar a sessão do site: " + Mensagem(e), "E");
  }
}

namespace {

void CepCidade(const std::string& cep, const std::string& cidade, PedidoMapeado& p) {
  // A blank postal code adds no entry, so an address without a postal code contributes no city.
  if (!rtl::Trim(cep).empty()) p.ceps.push_back({cep, magentosoap::Normaliza(cidade), ""});
}

}  // namespace

void ConectorMagentoSoap::PreencheEnderecos(const std::vector<EnderecoLoja>& enderecos,
                                            PedidoMapeado& p, bool arroba) {
  using magentosoap::Normaliza;
  // With no addresses, every address column is left untouched.
  if (enderecos.empty()) return;
  const auto principal = [&](const EnderecoLoja& e) {
    const magentosoap::Endereco r = magentosoap::SeparaEndereco(e.rua, arroba);
    p.cliente.Texto("ENDERECO", r.rua);
    p.cliente.Texto("NUM_END", r.numero);
    p.cliente.Texto("COMPLEMENTO", r.complemento);
    p.cliente.Texto("BAIRRO", r.bairro);
    p.cliente.Texto("CEP", integracao::SoNumeros(Normaliza(e.cep)));
    p.cliente.Texto("TELEFONE", Normaliza(e.telefone));
    CepCidade(integracao::SoNumeros(Normaliza(e.cep)), e.cidade, p);
    return r;
  };
  // The first address fills the main columns. A shipping address found below fills them again and
  // so overrides it.
  principal(enderecos.front());
  const EnderecoLoja* entrega = nullptr;
  const EnderecoLoja* cobranca = nullptr;
  // Later flagged addresses replace earlier ones, so the last shipping and the last billing
  // address win.
  for (const EnderecoLoja& e : enderecos) {
    if (e.entrega) entrega = &e;
    if (e.cobranca) cobranca = &e;
  }
  if (entrega) {
    const magentosoap::Endereco r = principal(*entrega);
    p.cliente.Texto("END_ENT", r.rua);
    p.cliente.Texto("NUM_ENT", r.numero);
    p.cliente.Texto("COMP_ENT", r.complemento);
    p.cliente.Texto("BAIRRO_ENT", r.bairro);
    p.cliente.Texto("CEP_ENT", integracao::SoNumeros(Normaliza(entrega->cep)));
  }
  // The billing postal code is also added to p.ceps. For a single address flagged both billing and
  // shipping, the same postal code is pushed twice.
  if (cobranca) {
    const magentosoap::Endereco r = magentosoap::SeparaEndereco(cobranca->rua, arroba);
    const std::string cep = integracao::SoNumeros(Normaliza(cobranca->cep));
    p.cliente.Texto("END_COB", r.rua);
    p.cliente.Texto("NUM_COB", r.numero);
    p.cliente.Texto("BAIRRO_COB", r.bairro);
    p.cliente.Texto("CEP_COB", cep);
    CepCidade(cep, cobranca->cidade, p);
  }
}

std::string ConectorMagentoSoap::Numero(double valor) {
  // Built once and shared by every call; invariant settings always write "." as the decimal mark,
  // whatever the locale.
  static const rtl::FormatSettings ponto = rtl::FormatSettings::Invariant();
  return rtl::FloatToStr(valor, ponto);
}

double ConectorMagentoSoap::Valor(const std::string& texto) {
  return integracao::LeValorJSON(nullptr, texto);
}

}  // namespace plataformas
