// Readable texts for failed app connection tests. A connector started for its self-test
// writes "TARVO-SELBSTTEST:<cause>: <message>" on its error output; test_app's failure
// text carries that line. TARVO_TEST_FEHLER(text) finds the first such marker and draws
// the cause's sentence in the page's language (else English, else German) in bold and,
// below it, the provider's own message (at most 300 characters). Without a marker, or
// with a cause word not in the table, the general sentence stands above the whole text.
// Everything is drawn escaped: the message comes from a foreign program.
(function () {
'use strict';

var CAUSES = ['anmeldung', 'erreichbar', 'rechte', 'daten', 'unbekannt'];
var RAW_LIMIT = 300;

// Per language: the five cause sentences in the order of CAUSES, then the label of the raw message.
var TEXTS = {
  de: ['Der Anbieter hat die Anmeldung abgelehnt. Fast immer fehlt dafür eine Einstellung im Konto – zum Beispiel der freigeschaltete Zugriff für Programme oder ein eigenes App-Passwort. Oben unter „Wenn es nicht klappt“ steht, was zu tun ist.',
    'Der Server war nicht erreichbar. Prüfe die Internetverbindung und – falls du eine Adresse eingetragen hast – ob sie genau stimmt.',
    'Die Anmeldung hat geklappt, aber dein Konto darf das nicht. Meist fehlt eine Rolle oder eine Freigabe beim Anbieter – die Punkte oben unter „Wenn es nicht klappt“ nennen die häufigsten Fälle.',
    'Es fehlen noch Angaben. Bitte alle mit * markierten Felder ausfüllen.',
    'Der Test ist fehlgeschlagen. Die Punkte oben unter „Wenn es nicht klappt“ zeigen, woran es meistens liegt.',
    'Meldung des Anbieters:'],
  en: ['The provider rejected the sign-in. Almost always a setting in the account is missing – for example access for programs being switched on, or a separate app password. See "If it doesn\'t work" above for what to do.',
    'The server could not be reached. Check the internet connection and – if you entered an address – that it is exactly right.',
    'The sign-in worked, but your account is not allowed to do this. Usually a role or a permission at the provider is missing – the points above under "If it doesn\'t work" name the most common cases.',
    'Some details are still missing. Please fill in all fields marked with *.',
    'The test failed. The points above under "If it doesn\'t work" show the most common reasons.',
    'Message from the provider:'],
  es: ['El proveedor rechazó el inicio de sesión. Casi siempre falta un ajuste en la cuenta, por ejemplo el acceso para programas activado o una contraseña de aplicación propia. Arriba, en «Si no funciona», se explica qué hacer.',
    'No se pudo acceder al servidor. Comprueba la conexión a internet y, si has introducido una dirección, que sea exactamente correcta.',
    'El inicio de sesión funcionó, pero tu cuenta no tiene permiso para esto. Suele faltar un rol o una autorización en el proveedor; los puntos de arriba, en «Si no funciona», indican los casos más habituales.',
    'Todavía faltan datos. Rellena todos los campos marcados con *.',
    'La prueba ha fallado. Los puntos de arriba, en «Si no funciona», muestran las causas más habituales.',
    'Mensaje del proveedor:'],
  fr: ['Le fournisseur a refusé la connexion. Il manque presque toujours un réglage du compte, par exemple l’accès pour les programmes ou un mot de passe d’application dédié. La rubrique « Si ça ne marche pas » ci-dessus explique quoi faire.',
    'Le serveur est injoignable. Vérifiez la connexion Internet et, si vous avez saisi une adresse, qu’elle est parfaitement exacte.',
    'La connexion a réussi, mais votre compte n’a pas le droit de faire cela. Il manque généralement un rôle ou une autorisation chez le fournisseur ; les points ci-dessus sous « Si ça ne marche pas » citent les cas les plus fréquents.',
    'Il manque encore des informations. Remplissez tous les champs marqués d’un *.',
    'Le test a échoué. Les points ci-dessus sous « Si ça ne marche pas » montrent les causes les plus fréquentes.',
    'Message du fournisseur :'],
  it: ['Il provider ha rifiutato l’accesso. Quasi sempre manca un’impostazione nell’account, per esempio l’accesso per i programmi abilitato o una password per app dedicata. Sopra, in «Se non funziona», trovi cosa fare.',
    'Il server non era raggiungibile. Controlla la connessione a Internet e, se hai inserito un indirizzo, che sia esattamente giusto.',
    'L’accesso è riuscito, ma il tuo account non ha il permesso per questa operazione. Di solito manca un ruolo o un’autorizzazione presso il provider: i punti sopra in «Se non funziona» indicano i casi più frequenti.',
    'Mancano ancora dei dati. Compila tutti i campi contrassegnati con *.',
    'Il test non è riuscito. I punti sopra in «Se non funziona» mostrano le cause più frequenti.',
    'Messaggio del provider:'],
  nl: ['De aanbieder heeft het inloggen geweigerd. Bijna altijd ontbreekt er een instelling in het account, bijvoorbeeld ingeschakelde toegang voor programma’s of een eigen app-wachtwoord. Bovenaan onder "Als het niet lukt" staat wat je moet doen.',
    'De server was niet bereikbaar. Controleer de internetverbinding en – als je een adres hebt ingevuld – of dat precies klopt.',
    'Het inloggen is gelukt, maar je account mag dit niet. Meestal ontbreekt een rol of een toestemming bij de aanbieder – de punten bovenaan onder "Als het niet lukt" noemen de meest voorkomende gevallen.',
    'Er ontbreken nog gegevens. Vul alle velden met een * in.',
    'De test is mislukt. De punten bovenaan onder "Als het niet lukt" laten zien waar het meestal aan ligt.',
    'Melding van de aanbieder:'],
  pt: ['O fornecedor recusou o início de sessão. Quase sempre falta uma definição na conta – por exemplo, o acesso para programas ativado ou uma palavra-passe de aplicação própria. Em cima, em «Se não funcionar», está o que fazer.',
    'Não foi possível contactar o servidor. Verifica a ligação à internet e, se introduziste um endereço, se está exatamente correto.',
    'O início de sessão funcionou, mas a tua conta não tem permissão para isto. Normalmente falta uma função ou uma autorização no fornecedor – os pontos em cima, em «Se não funcionar», indicam os casos mais comuns.',
    'Ainda faltam dados. Preenche todos os campos marcados com *.',
    'O teste falhou. Os pontos em cima, em «Se não funcionar», mostram as causas mais comuns.',
    'Mensagem do fornecedor:'],
  pl: ['Dostawca odrzucił logowanie. Prawie zawsze brakuje ustawienia na koncie – na przykład włączonego dostępu dla programów albo osobnego hasła aplikacji. Co zrobić, opisano powyżej w sekcji „Jeśli to nie działa”.',
    'Serwer był nieosiągalny. Sprawdź połączenie z internetem i – jeśli wpisano adres – czy jest dokładnie poprawny.',
    'Logowanie się udało, ale Twoje konto nie ma do tego uprawnień. Zwykle brakuje roli lub zgody u dostawcy – punkty powyżej w sekcji „Jeśli to nie działa” wymieniają najczęstsze przypadki.',
    'Brakuje jeszcze danych. Wypełnij wszystkie pola oznaczone *.',
    'Test się nie powiódł. Punkty powyżej w sekcji „Jeśli to nie działa” pokazują najczęstsze przyczyny.',
    'Komunikat dostawcy:'],
  ru: ['Провайдер отклонил вход. Почти всегда в аккаунте не хватает настройки – например, не включён доступ для программ или нет отдельного пароля приложения. Что делать, написано выше в разделе «Если не получается».',
    'Сервер недоступен. Проверьте подключение к интернету и – если вы ввели адрес – что он указан точно.',
    'Вход выполнен, но вашему аккаунту это не разрешено. Обычно у провайдера не хватает роли или разрешения – пункты выше в разделе «Если не получается» называют самые частые случаи.',
    'Не хватает данных. Заполните все поля, отмеченные *.',
    'Проверка не удалась. Пункты выше в разделе «Если не получается» показывают самые частые причины.',
    'Сообщение провайдера:'],
  tr: ['Sağlayıcı oturum açmayı reddetti. Neredeyse her zaman hesapta bir ayar eksiktir – örneğin programlar için erişimin açılması ya da ayrı bir uygulama şifresi. Ne yapılacağı yukarıda “Çalışmazsa” bölümünde yazıyor.',
    'Sunucuya ulaşılamadı. İnternet bağlantısını ve – bir adres girdiysen – adresin tam olarak doğru olup olmadığını kontrol et.',
    'Oturum açıldı, ancak hesabının buna izni yok. Genellikle sağlayıcıda bir rol ya da yetki eksiktir – yukarıda “Çalışmazsa” bölümündeki maddeler en sık durumları sayar.',
    'Bazı bilgiler hâlâ eksik. Lütfen * ile işaretli tüm alanları doldur.',
    'Test başarısız oldu. Yukarıda “Çalışmazsa” bölümündeki maddeler en sık nedenleri gösterir.',
    'Sağlayıcının mesajı:'],
  ja: ['プロバイダーがサインインを拒否しました。ほとんどの場合、アカウントの設定が足りません（たとえばプログラムからのアクセスの有効化や、専用のアプリパスワード）。対処方法は上の「うまくいかないとき」にあります。',
    'サーバーに接続できませんでした。インターネット接続と、アドレスを入力した場合はそれが正確かどうかを確認してください。',
    'サインインはできましたが、このアカウントには権限がありません。多くの場合、プロバイダー側のロールや許可が足りません。上の「うまくいかないとき」によくある例があります。',
    'まだ入力が足りません。* の付いた項目をすべて入力してください。',
    'テストに失敗しました。上の「うまくいかないとき」に、よくある原因があります。',
    'プロバイダーからのメッセージ:'],
  zh: ['服务商拒绝了登录。几乎总是账户中缺少某项设置，例如未开启程序访问或没有单独的应用专用密码。具体做法见上方“如果无法使用”。',
    '无法连接服务器。请检查网络连接；如果填写了地址，请确认地址完全正确。',
    '登录成功，但你的账户没有执行此操作的权限。通常是服务商那里缺少角色或授权，上方“如果无法使用”列出了最常见的情况。',
    '还缺少信息。请填写所有带 * 的字段。',
    '测试失败。上方“如果无法使用”中列出了最常见的原因。',
    '服务商的消息：'],
  ko: ['제공업체가 로그인을 거부했습니다. 거의 항상 계정 설정이 빠져 있습니다. 예를 들어 프로그램 접근 허용이나 별도의 앱 비밀번호가 필요합니다. 해결 방법은 위의 "잘 안 될 때"에 있습니다.',
    '서버에 연결할 수 없습니다. 인터넷 연결을 확인하고, 주소를 입력했다면 정확한지 확인하세요.',
    '로그인은 되었지만 계정에 이 작업 권한이 없습니다. 보통 제공업체에서 역할이나 권한이 빠져 있습니다. 위의 "잘 안 될 때"에 흔한 경우가 나와 있습니다.',
    '아직 입력하지 않은 정보가 있습니다. * 표시된 항목을 모두 입력하세요.',
    '테스트에 실패했습니다. 위의 "잘 안 될 때"에서 흔한 원인을 볼 수 있습니다.',
    '제공업체 메시지:'],
  hi: ['प्रदाता ने साइन-इन अस्वीकार कर दिया। लगभग हमेशा खाते में कोई सेटिंग छूटी होती है – जैसे प्रोग्रामों के लिए एक्सेस चालू करना या अलग ऐप पासवर्ड। क्या करना है, यह ऊपर “अगर काम न करे” में लिखा है।',
    'सर्वर तक पहुँचा नहीं जा सका। इंटरनेट कनेक्शन जाँचें और – अगर आपने कोई पता डाला है – कि वह बिल्कुल सही है।',
    'साइन-इन हो गया, लेकिन आपके खाते को इसकी अनुमति नहीं है। आमतौर पर प्रदाता के यहाँ कोई भूमिका या अनुमति छूटी होती है – ऊपर “अगर काम न करे” के बिंदु सबसे आम मामले बताते हैं।',
    'कुछ जानकारी अभी बाकी है। कृपया * से चिह्नित सभी फ़ील्ड भरें।',
    'परीक्षण विफल रहा। ऊपर “अगर काम न करे” के बिंदु सबसे आम कारण बताते हैं।',
    'प्रदाता का संदेश:'],
  ar: ['رفض المزوّد تسجيل الدخول. في أغلب الأحيان ينقص إعداد في الحساب – مثل تفعيل الوصول للبرامج أو كلمة مرور خاصة بالتطبيق. ما يجب فعله مكتوب أعلاه تحت «إذا لم ينجح الأمر».',
    'تعذّر الوصول إلى الخادم. تحقّق من الاتصال بالإنترنت، وإن أدخلت عنوانًا فتأكّد أنه صحيح تمامًا.',
    'نجح تسجيل الدخول، لكن حسابك لا يملك صلاحية ذلك. غالبًا ينقص دور أو إذن لدى المزوّد – النقاط أعلاه تحت «إذا لم ينجح الأمر» تذكر أكثر الحالات شيوعًا.',
    'ما زالت بعض البيانات ناقصة. يُرجى ملء كل الحقول المعلَّمة بـ *.',
    'فشل الاختبار. النقاط أعلاه تحت «إذا لم ينجح الأمر» تبيّن أكثر الأسباب شيوعًا.',
    'رسالة المزوّد:'],
};

// The view follows the page language _appLang.
tarvoTextWay(TEXTS, { follows: 'app' });

var MARKER = /TARVO-SELBSTTEST:([A-Za-z]+):\s*([\s\S]*)$/;

// The cause and the provider's message of a failure text.
function parseFailure(failure) {
  var whole = failure == null ? '' : String(failure);
  var found = MARKER.exec(whole);
  if (!found) return { cause: 'unbekannt', raw: whole.trim() };
  var cause = found[1].toLowerCase();
  return { cause: CAUSES.indexOf(cause) >= 0 ? cause : 'unbekannt', raw: found[2] };
}

window.TARVO_TEST_FEHLER = function (failure) {
  var parsed = parseFailure(failure);
  var html = '<div class="tarvo-test-fehler"><strong>' + htmlText(t(TEXTS, CAUSES.indexOf(parsed.cause))) + '</strong>';
  if (parsed.raw) {
    // Cut by characters, never inside a surrogate pair.
    var raw = Array.from(parsed.raw).slice(0, RAW_LIMIT).join('');
    html += '<div class="tarvo-test-roh" style="font-size:11px;opacity:.8;margin-top:4px">' +
      htmlText(t(TEXTS, CAUSES.length)) + ' ' + htmlText(raw) + '</div>';
  }
  return html + '</div>';
};
})();
