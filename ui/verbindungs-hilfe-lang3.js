// Connection help in Russian, Turkish, Hindi and Arabic: per language the shared app
// blocks, then the AI blocks, each registered through TARVO_TROUBLE_ADD when
// verbindungs-hilfe.js is loaded. Blocks not listed here show their English text.
(function () {
'use strict';

if (typeof window.TARVO_TROUBLE_ADD !== 'function') return;
var add = window.TARVO_TROUBLE_ADD;

add('ru', {
  kein_echttest: 'При подключении Tarvo проверяет только, что коннектор запускается, – но не то, что ваш аккаунт действительно разрешает доступ. Если ИИ позже сообщит «вход не выполнен», почти всегда дело в одном из пунктов выше.',
  mcp_npx: 'При первом подключении Tarvo загружает из интернета дополнительный пакет. Без интернета, за корпоративным прокси или при заблокированном npm это завершается ошибкой загрузки.',
  kein_konto: 'Аккаунт и пароль не нужны. Если всё равно не работает, почти всегда виновато интернет-соединение или брандмауэр.',
  mail_pw_neu: 'После каждой смены пароля у провайдера подключение здесь нужно настроить заново – старый пароль сразу отклоняется.',
  dav_fehler: 'Две типичные ошибки: «401» – неверный пароль; чаще всего введён обычный пароль вместо пароля приложения. «404» или «календарь не найден» – неверен адрес или имя пользователя (учитывается и регистр букв).',
  webdav_fehler: 'Две типичные ошибки: «401» – неверный пароль; чаще всего введён обычный пароль вместо пароля приложения или протокола. «404» – неверен адрес или имя пользователя в пути.',
  db_firewall: 'Порт должен быть открыт в брандмауэре. Если он закрыт, сообщения об ошибке нет – только долгое ожидание («timeout»).',
});
add('ru', {
  ki_neustart: 'После настройки нужно полностью закрыть {APP} и запустить заново. Закрыть только окно часто недостаточно – завершите {APP} и через его значок в трее панели (область состояния у верхнего или нижнего края экрана), если он там есть. {APP} читает файл подключения только при запуске, а не во время работы.',
  ki_kein_beweis: '«Подключено» здесь означает лишь, что Tarvo записал запись для {APP}. Дошёл ли {APP} на самом деле, видно только в Tarvo на вкладке «Журнал» – там каждое настоящее обращение отображается со временем.',
  ki_nicht_fragen: 'Не спрашивайте {APP}, подключён ли он к Tarvo, – ИИ-приложения на такие вопросы часто гадают и отвечают неверно. Дайте настоящее задание, например «Перечисли файлы в моём Tarvo», а затем загляните в журнал.',
  ki_config_kaputt: 'Если Tarvo сообщает, что файл настроек {APP} – не корректный JSON, Tarvo его не меняет. Чаще всего там лишняя запятая или комментарий //. Исправьте файл (рядом лежит копия с окончанием .tarvo-backup) и подключите заново.',
  ki_gpt_abo: 'Собственные подключения (коннекторы) в ChatGPT доступны только в некоторых тарифах и только при включённом режиме разработчика в настройках ChatGPT. Если пункта «Коннекторы» или «Приложения» нет, ваш тариф этого не позволяет.',
  ki_gpt_welche_app: 'Адрес вводится в ChatGPT в браузере (chatgpt.com), а не в файле на компьютере. После этого подключение доступно и в приложениях ChatGPT с тем же аккаунтом.',
  ki_gpt_chatfenster: 'В окне чата подключение нужно включать для каждого нового разговора: через знак плюс или меню инструментов под полем ввода. Если оно там не выбрано, ChatGPT не видит ваши файлы.',
  ki_gpt_warum_anders: 'ChatGPT работает не на вашем компьютере, а у OpenAI в интернете. Поэтому только ChatGPT нужен интернет-адрес, по которому он достигает Tarvo. Этот адрес меняется при перезапуске Tarvo – тогда его нужно заменить в ChatGPT.',
  ki_codex_start: 'Codex читает файл ~/.codex/config.toml только при запуске. Завершите открытые сеансы Codex в терминале и в VS Code и запустите Codex заново.',
  ki_codex_eigen: 'Ваши собственные записи в ~/.codex/config.toml сохраняются; Tarvo заменяет только свой раздел [mcp_servers.tarvo]. Версия до первого изменения лежит в config.toml.tarvo-backup.',
  ki_gpt_firewall: 'Адрес идёт через туннель в интернет. Корпоративный брандмауэр или прокси может блокировать туннель; тогда адрес не появляется или ChatGPT сообщает, что сервер недоступен.',
  ki_gpt_freigabe: 'Codex часто просит подтверждения перед вызовом инструмента. Подтвердите запрос в терминале или на боковой панели, иначе Codex ждёт, и кажется, что ответа нет.',
  ki_copilot_vscode: 'Copilot использует Tarvo только в режиме агента в чате Visual Studio Code. Переключите чат вверху на «Agent» и включите сервер «tarvo» в списке инструментов. Файл: ~/.config/Code/User/mcp.json.',
  ki_gemini_cli: 'Gemini CLI – программа для терминала. Завершите текущий сеанс и снова запустите «gemini»; команда «/mcp» покажет, загружен ли «tarvo». Файл: ~/.gemini/settings.json.',
  ki_cursor_schalter: 'В Cursor сервер «tarvo» должен быть включён в настройках в разделе «MCP» или «Tools & Integrations». Красная точка там означает, что Cursor не смог запустить Tarvo. Файл: ~/.cursor/mcp.json.',
  ki_claude_rechte: 'При первом обращении Claude Desktop спрашивает, можно ли использовать инструменты Tarvo. Выберите «Всегда разрешать», иначе он будет спрашивать на каждом шаге. Файл: ~/.config/Claude/claude_desktop_config.json.',
});

add('tr', {
  kein_echttest: 'Tarvo bağlanırken yalnızca bağlayıcının başladığını kontrol eder – hesabınızın erişime gerçekten izin verip vermediğini değil. Yapay zekâ daha sonra „oturum açılamadı“ derse, neredeyse her zaman yukarıdaki maddelerden biridir.',
  mcp_npx: 'İlk bağlantıda Tarvo internetten ek bir paket indirir. İnternet yoksa, bir şirket proxy’sinin arkasındaysanız ya da npm engelliyse bu bir indirme hatasıyla sonuçlanır.',
  kein_konto: 'Hesap ya da şifre gerekmez. Yine de çalışmazsa sebep neredeyse her zaman internet bağlantısı ya da bir güvenlik duvarıdır.',
  mail_pw_neu: 'Sağlayıcıda her şifre değişikliğinden sonra bağlantıyı burada yeniden kurmanız gerekir – eski şifre hemen reddedilir.',
  dav_fehler: 'İki tipik hata: „401“ yanlış şifre demektir – çoğunlukla uygulama şifresi yerine normal şifre girilmiştir. „404“ ya da „takvim bulunamadı“ adresin veya kullanıcı adının yanlış olduğu anlamına gelir (büyük-küçük harf de önemlidir).',
  webdav_fehler: 'İki tipik hata: „401“ yanlış şifre demektir – çoğunlukla uygulama ya da protokol şifresi yerine normal şifre girilmiştir. „404“ yoldaki adresin veya kullanıcı adının yanlış olduğu anlamına gelir.',
  db_firewall: 'Port güvenlik duvarında açık olmalıdır. Kapalıysa hata mesajı çıkmaz, yalnızca uzun bir bekleme olur („timeout“).',
});
add('tr', {
  ki_neustart: 'Kurulumdan sonra {APP} uygulamasını tamamen kapatıp yeniden başlatmanız gerekir. Sadece pencereyi kapatmak çoğu zaman yetmez – {APP} varsa panelin sistem tepsisindeki (ekranın üst veya alt kenarındaki durum alanı) simgesinden de kapatın. {APP} bağlantı dosyasını yalnızca başlarken okur, çalışırken değil.',
  ki_kein_beweis: 'Burada „bağlı“ yalnızca şu anlama gelir: Tarvo {APP} için kaydı yazdı. {APP} uygulamasının gerçekten ulaşıp ulaşmadığı yalnızca Tarvo’da „Günlük“ sekmesinde görünür – her gerçek erişim orada zaman damgasıyla listelenir.',
  ki_nicht_fragen: '{APP} uygulamasına Tarvo’ya bağlı olup olmadığını sormayın – yapay zekâ uygulamaları bu tür sorularda çoğu zaman tahmin eder ve yanlış yanıt verir. Bunun yerine „Tarvo’mdaki dosyaları listele“ gibi gerçek bir görev verin ve ardından günlüğe bakın.',
  ki_config_kaputt: 'Tarvo, {APP} ayar dosyasının geçerli JSON olmadığını bildirirse dosyayı değiştirmez. Genellikle fazladan bir virgül ya da bir // yorumu vardır. Dosyayı düzeltin (yanında .tarvo-backup uzantılı bir yedek bulunur) ve yeniden bağlanın.',
  ki_gpt_abo: 'ChatGPT’de kendi bağlantılar (bağlayıcılar) yalnızca bazı planlarda ve yalnızca ChatGPT ayarlarında geliştirici modu açıkken vardır. „Bağlayıcılar“ ya da „Uygulamalar“ öğesi yoksa planınız buna izin vermiyordur.',
  ki_gpt_welche_app: 'Adres, bilgisayarınızdaki bir dosyaya değil, tarayıcıda ChatGPT’ye (chatgpt.com) girilir. Ardından bağlantı aynı hesapla oturum açılmış ChatGPT uygulamalarında da kullanılabilir.',
  ki_gpt_chatfenster: 'Sohbet penceresinde bağlantıyı her yeni sohbet için açmanız gerekir: giriş alanının altındaki artı işareti ya da araçlar menüsüyle. Orada seçili değilse ChatGPT dosyalarınızı görmez.',
  ki_gpt_warum_anders: 'ChatGPT bilgisayarınızda değil, internette OpenAI’de çalışır. Bu yüzden yalnızca ChatGPT’nin Tarvo’ya ulaşmak için bir internet adresine ihtiyacı vardır. Bu adres Tarvo yeniden başladığında değişir – o zaman ChatGPT’de değiştirilmesi gerekir.',
  ki_codex_start: 'Codex, ~/.codex/config.toml dosyasını yalnızca başlarken okur. Terminaldeki ve VS Code’daki açık Codex oturumlarını kapatıp Codex’i yeniden başlatın.',
  ki_codex_eigen: '~/.codex/config.toml içindeki kendi kayıtlarınız korunur; Tarvo yalnızca kendi [mcp_servers.tarvo] bölümünü değiştirir. İlk değişiklikten önceki sürüm config.toml.tarvo-backup dosyasındadır.',
  ki_gpt_firewall: 'Adres internete bir tünel üzerinden gider. Bir şirket güvenlik duvarı ya da proxy tüneli engelleyebilir; o zaman adres görünmez ya da ChatGPT sunucuya ulaşılamadığını bildirir.',
  ki_gpt_freigabe: 'Codex, araç kullanmadan önce sık sık onayınızı ister. İsteği terminalde ya da kenar çubuğunda onaylayın; aksi halde Codex bekler ve yanıt gelmiyormuş gibi görünür.',
  ki_copilot_vscode: 'Copilot, Tarvo’yu yalnızca Visual Studio Code sohbetinin ajan modunda kullanır. Sohbeti üstte „Agent“ olarak değiştirin ve araç listesinde „tarvo“ sunucusunu etkinleştirin. Dosya: ~/.config/Code/User/mcp.json.',
  ki_gemini_cli: 'Gemini CLI bir terminal programıdır. Açık oturumu kapatıp „gemini“yi yeniden başlatın; „/mcp“ ile „tarvo“nun yüklenip yüklenmediğini görürsünüz. Dosya: ~/.gemini/settings.json.',
  ki_cursor_schalter: 'Cursor’da „tarvo“ sunucusu ayarlarda „MCP“ ya da „Tools & Integrations“ altında açık olmalıdır. Oradaki kırmızı nokta, Cursor’un Tarvo’yu başlatamadığı anlamına gelir. Dosya: ~/.cursor/mcp.json.',
  ki_claude_rechte: 'Claude Desktop ilk erişimde Tarvo’nun araçlarını kullanıp kullanamayacağını sorar. „Her zaman izin ver“i seçin, yoksa her adımda yeniden sorar. Dosya: ~/.config/Claude/claude_desktop_config.json.',
});

add('hi', {
  kein_echttest: 'कनेक्ट करते समय Tarvo केवल यह जाँचता है कि कनेक्टर शुरू होता है – यह नहीं कि आपका खाता वाकई पहुँच की अनुमति देता है। अगर AI बाद में „साइन-इन विफल“ बताए, तो लगभग हमेशा ऊपर दिए बिंदुओं में से कोई कारण होता है।',
  mcp_npx: 'पहली बार कनेक्ट करने पर Tarvo इंटरनेट से एक अतिरिक्त पैकेज डाउनलोड करता है। इंटरनेट न होने पर, कंपनी प्रॉक्सी के पीछे या npm ब्लॉक होने पर यह डाउनलोड त्रुटि के साथ विफल हो जाता है।',
  kein_konto: 'न खाता चाहिए, न पासवर्ड। अगर फिर भी काम न करे, तो लगभग हमेशा इंटरनेट कनेक्शन या फ़ायरवॉल कारण होता है।',
  mail_pw_neu: 'प्रदाता के यहाँ हर पासवर्ड बदलने के बाद आपको यहाँ कनेक्शन फिर से सेट करना होगा – पुराना पासवर्ड तुरंत अस्वीकार हो जाता है।',
  dav_fehler: 'दो आम त्रुटियाँ: „401“ का अर्थ है गलत पासवर्ड – अक्सर ऐप पासवर्ड की जगह सामान्य पासवर्ड डाला गया होता है। „404“ या „कोई कैलेंडर नहीं मिला“ का अर्थ है कि पता या उपयोगकर्ता नाम सही नहीं है (बड़े-छोटे अक्षर भी मायने रखते हैं)।',
  webdav_fehler: 'दो आम त्रुटियाँ: „401“ का अर्थ है गलत पासवर्ड – अक्सर ऐप या प्रोटोकॉल पासवर्ड की जगह सामान्य पासवर्ड डाला गया होता है। „404“ का अर्थ है कि पथ में पता या उपयोगकर्ता नाम सही नहीं है।',
  db_firewall: 'पोर्ट फ़ायरवॉल में खुला होना चाहिए। बंद होने पर कोई त्रुटि संदेश नहीं आता, बस लंबा इंतज़ार होता है („timeout“)।',
});
add('hi', {
  ki_neustart: 'सेट करने के बाद आपको {APP} को पूरी तरह बंद करके फिर से शुरू करना होगा। सिर्फ़ विंडो बंद करना अक्सर काफ़ी नहीं – अगर पैनल की ट्रे (स्क्रीन के ऊपरी या निचले किनारे पर स्थिति क्षेत्र) में {APP} का आइकन है, तो वहाँ से भी उसे बंद करें। {APP} कनेक्शन फ़ाइल केवल शुरू होते समय पढ़ता है, चलते समय नहीं।',
  ki_kein_beweis: 'यहाँ „कनेक्टेड“ का अर्थ केवल इतना है कि Tarvo ने {APP} के लिए प्रविष्टि लिख दी है। {APP} वाकई पहुँचा या नहीं, यह केवल Tarvo में „लॉग“ टैब में दिखता है – वहाँ हर असली पहुँच समय के साथ दिखाई देती है।',
  ki_nicht_fragen: '{APP} से यह न पूछें कि वह Tarvo से जुड़ा है या नहीं – AI ऐप्स ऐसे सवालों पर अक्सर अंदाज़ा लगाकर गलत जवाब देते हैं। इसके बजाय कोई असली काम दें, जैसे „मेरे Tarvo की फ़ाइलें दिखाओ“, और फिर लॉग देखें।',
  ki_config_kaputt: 'अगर Tarvo बताए कि {APP} की सेटिंग फ़ाइल मान्य JSON नहीं है, तो Tarvo उसे नहीं बदलता। अक्सर उसमें एक अतिरिक्त कॉमा या // टिप्पणी होती है। फ़ाइल ठीक करें (उसके पास .tarvo-backup अंत वाली बैकअप कॉपी है) और फिर से कनेक्ट करें।',
  ki_gpt_abo: 'ChatGPT में अपने कनेक्शन (कनेक्टर) केवल कुछ प्लान में और केवल तब मिलते हैं जब ChatGPT सेटिंग में डेवलपर मोड चालू हो। अगर „कनेक्टर“ या „ऐप्स“ विकल्प नहीं दिखता, तो आपका प्लान इसकी अनुमति नहीं देता।',
  ki_gpt_welche_app: 'पता ChatGPT में ब्राउज़र (chatgpt.com) में डाला जाता है, आपके कंप्यूटर की किसी फ़ाइल में नहीं। इसके बाद कनेक्शन उसी खाते से साइन-इन किए गए ChatGPT ऐप्स में भी मिलता है।',
  ki_gpt_chatfenster: 'चैट विंडो में आपको हर नई बातचीत के लिए कनेक्शन चालू करना होगा: इनपुट फ़ील्ड के नीचे प्लस चिह्न या टूल मेनू से। अगर वहाँ चुना नहीं गया, तो ChatGPT आपकी फ़ाइलें नहीं देखता।',
  ki_gpt_warum_anders: 'ChatGPT आपके कंप्यूटर पर नहीं, बल्कि इंटरनेट पर OpenAI के यहाँ चलता है। इसलिए केवल ChatGPT को Tarvo तक पहुँचने के लिए एक इंटरनेट पते की ज़रूरत होती है। Tarvo के फिर से शुरू होने पर यह पता बदल जाता है – तब इसे ChatGPT में बदलना पड़ता है।',
  ki_codex_start: 'Codex फ़ाइल ~/.codex/config.toml केवल शुरू होते समय पढ़ता है। टर्मिनल और VS Code में चल रहे Codex सत्र बंद करें और Codex फिर से शुरू करें।',
  ki_codex_eigen: '~/.codex/config.toml में आपकी अपनी प्रविष्टियाँ बनी रहती हैं; Tarvo केवल अपना खंड [mcp_servers.tarvo] बदलता है। पहले बदलाव से पहले का संस्करण config.toml.tarvo-backup में है।',
  ki_gpt_firewall: 'पता एक टनल के ज़रिए इंटरनेट तक जाता है। कंपनी का फ़ायरवॉल या प्रॉक्सी टनल को रोक सकता है; तब कोई पता नहीं दिखता या ChatGPT बताता है कि सर्वर तक नहीं पहुँचा जा सकता।',
  ki_gpt_freigabe: 'Codex टूल इस्तेमाल करने से पहले अक्सर आपकी अनुमति माँगता है। टर्मिनल या साइड बार में अनुरोध की पुष्टि करें, वरना Codex इंतज़ार करता रहता है और लगता है कि जवाब नहीं आ रहा।',
  ki_copilot_vscode: 'Copilot, Tarvo का उपयोग केवल Visual Studio Code चैट के एजेंट मोड में करता है। ऊपर चैट को „Agent“ पर करें और टूल सूची में सर्वर „tarvo“ चालू करें। फ़ाइल: ~/.config/Code/User/mcp.json।',
  ki_gemini_cli: 'Gemini CLI टर्मिनल का प्रोग्राम है। चल रहा सत्र बंद करें और „gemini“ फिर से शुरू करें; „/mcp“ से पता चलता है कि „tarvo“ लोड हुआ या नहीं। फ़ाइल: ~/.gemini/settings.json।',
  ki_cursor_schalter: 'Cursor में सर्वर „tarvo“ सेटिंग में „MCP“ या „Tools & Integrations“ के अंतर्गत चालू होना चाहिए। वहाँ लाल बिंदु का अर्थ है कि Cursor, Tarvo को शुरू नहीं कर सका। फ़ाइल: ~/.cursor/mcp.json।',
  ki_claude_rechte: 'पहली पहुँच पर Claude Desktop पूछता है कि क्या वह Tarvo के टूल इस्तेमाल कर सकता है। „हमेशा अनुमति दें“ चुनें, वरना वह हर कदम पर फिर पूछेगा। फ़ाइल: ~/.config/Claude/claude_desktop_config.json।',
});

add('ar', {
  kein_echttest: 'عند الاتصال يتحقق Tarvo فقط من أن الموصِّل يبدأ – لا من أن حسابك يسمح بالوصول فعلًا. إذا أبلغ الذكاء الاصطناعي لاحقًا بأن «تسجيل الدخول فشل»، فالسبب في الغالب أحد البنود أعلاه.',
  mcp_npx: 'عند الاتصال الأول ينزّل Tarvo حزمة إضافية من الإنترنت. بدون إنترنت أو خلف وكيل شركة أو مع حظر npm يفشل ذلك برسالة تنزيل.',
  kein_konto: 'لا حاجة إلى حساب ولا إلى كلمة مرور. إذا لم ينجح الأمر مع ذلك، فالسبب في الغالب اتصال الإنترنت أو جدار حماية.',
  mail_pw_neu: 'بعد كل تغيير لكلمة المرور لدى المزوّد عليك إعداد الاتصال هنا من جديد – كلمة المرور القديمة تُرفض فورًا.',
  dav_fehler: 'خطآن شائعان: «401» يعني كلمة مرور خاطئة – غالبًا أُدخلت كلمة المرور العادية بدل كلمة مرور التطبيق. «404» أو «لم يُعثر على تقويم» يعني أن العنوان أو اسم المستخدم غير صحيح (وحالة الأحرف مهمة أيضًا).',
  webdav_fehler: 'خطآن شائعان: «401» يعني كلمة مرور خاطئة – غالبًا أُدخلت كلمة المرور العادية بدل كلمة مرور التطبيق أو البروتوكول. «404» يعني أن العنوان أو اسم المستخدم في المسار غير صحيح.',
  db_firewall: 'يجب أن يكون المنفذ مفتوحًا في جدار الحماية. إذا كان مغلقًا فلا تظهر رسالة خطأ، بل انتظار طويل فقط («timeout»).',
});
add('ar', {
  ki_neustart: 'بعد الإعداد عليك إغلاق {APP} تمامًا ثم تشغيله من جديد. إغلاق النافذة وحده لا يكفي غالبًا – أغلق {APP} أيضًا من أيقونته في علبة النظام في اللوحة (منطقة الحالة عند الحافة العلوية أو السفلية للشاشة) إن كانت له أيقونة هناك. يقرأ {APP} ملف الاتصال عند التشغيل فقط، لا أثناء العمل.',
  ki_kein_beweis: '«متصل» هنا يعني فقط أن Tarvo كتب الإدخال الخاص بـ {APP}. أما هل وصل {APP} فعلًا فلا يظهر إلا في Tarvo تحت تبويب «السجل» – هناك يظهر كل وصول حقيقي مع الوقت.',
  ki_nicht_fragen: 'لا تسأل {APP} هل هو متصل بـ Tarvo – فتطبيقات الذكاء الاصطناعي كثيرًا ما تخمّن وتجيب خطأً عن مثل هذه الأسئلة. أعطه بدلًا من ذلك مهمة حقيقية مثل «اعرض الملفات في Tarvo الخاص بي» ثم انظر في السجل.',
  ki_config_kaputt: 'إذا أبلغ Tarvo أن ملف إعدادات {APP} ليس JSON صالحًا، فلن يغيّره Tarvo. في الغالب توجد فاصلة زائدة أو تعليق //. أصلح الملف (بجانبه نسخة احتياطية تنتهي بـ .tarvo-backup) ثم اتصل من جديد.',
  ki_gpt_abo: 'الاتصالات الخاصة (الموصِّلات) متاحة في ChatGPT في خطط معيّنة فقط، وفقط عند تفعيل وضع المطوّر في إعدادات ChatGPT. إذا لم يظهر بند «الموصِّلات» أو «التطبيقات» فخطتك لا تسمح بذلك.',
  ki_gpt_welche_app: 'يُدخَل العنوان في ChatGPT داخل المتصفح (chatgpt.com)، لا في ملف على حاسوبك. بعد ذلك يتوفر الاتصال أيضًا في تطبيقات ChatGPT المسجّلة بالحساب نفسه.',
  ki_gpt_chatfenster: 'في نافذة الدردشة عليك تفعيل الاتصال لكل محادثة جديدة: عبر علامة الزائد أو قائمة الأدوات أسفل حقل الإدخال. إن لم يكن مختارًا هناك فلن يرى ChatGPT ملفاتك.',
  ki_gpt_warum_anders: 'لا يعمل ChatGPT على حاسوبك، بل لدى OpenAI على الإنترنت. لذلك يحتاج ChatGPT وحده إلى عنوان إنترنت يصل عبره إلى Tarvo. يتغيّر هذا العنوان عند إعادة تشغيل Tarvo – وعندها يجب استبداله في ChatGPT.',
  ki_codex_start: 'يقرأ Codex الملف ~/.codex/config.toml عند التشغيل فقط. أنهِ جلسات Codex المفتوحة في الطرفية وفي VS Code ثم شغّل Codex من جديد.',
  ki_codex_eigen: 'تبقى إدخالاتك الخاصة في ~/.codex/config.toml كما هي؛ يستبدل Tarvo قسمه [mcp_servers.tarvo] فقط. النسخة السابقة لأول تغيير موجودة في config.toml.tarvo-backup.',
  ki_gpt_firewall: 'يمر العنوان عبر نفق إلى الإنترنت. قد يحظر جدار حماية أو وكيل الشركة هذا النفق؛ عندها لا يظهر عنوان أو يبلغ ChatGPT بأن الخادم غير قابل للوصول.',
  ki_gpt_freigabe: 'كثيرًا ما يطلب Codex موافقتك قبل استخدام أداة. أكّد الطلب في الطرفية أو في الشريط الجانبي، وإلا انتظر Codex وبدا كأنه لا يأتي رد.',
  ki_copilot_vscode: 'يستخدم Copilot Tarvo فقط في وضع الوكيل في دردشة Visual Studio Code. بدّل الدردشة في الأعلى إلى «Agent» وفعّل الخادم «tarvo» في قائمة الأدوات. الملف هو ~/.config/Code/User/mcp.json.',
  ki_gemini_cli: 'Gemini CLI برنامج للطرفية. أنهِ الجلسة الجارية ثم شغّل «gemini» من جديد؛ يبيّن الأمر «/mcp» ما إذا كان «tarvo» قد حُمّل. الملف هو ~/.gemini/settings.json.',
  ki_cursor_schalter: 'في Cursor يجب أن يكون الخادم «tarvo» مفعّلًا في الإعدادات تحت «MCP» أو «Tools & Integrations». النقطة الحمراء هناك تعني أن Cursor لم يتمكن من تشغيل Tarvo. الملف هو ~/.cursor/mcp.json.',
  ki_claude_rechte: 'عند أول وصول يسأل Claude Desktop هل يمكنه استخدام أدوات Tarvo. اختر «السماح دائمًا»، وإلا فسيسأل عند كل خطوة. الملف هو ~/.config/Claude/claude_desktop_config.json.',
});
})();
