"""The web edition for every student, in headless Chromium: a contrast
theme, the text copy with its live region and tables, axe-core's verdict,
copy and paste, phones in both orientations with taps on menu items, the
point under a Russian layout, the focus after a click, and the page's
small things (the warning before leaving, the favicon, the screen fitted
anew, one blink phase, the double crossings).

The environment is test_page.py's; axe-core comes from node_modules here
(scripts/install-browser-test-deps.sh).
"""

import io
import os
import sys
import time
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)

from test_page import CREDIT_LINE, PageTest, golden  # noqa: E402
from page import Keys  # noqa: E402

AXE = os.path.join(HERE, "node_modules", "axe-core", "axe.min.js")

SAY = "Меню «Что делать ?», 4 пункта. Ввод параметров генераторов и линии, 1 из 4"


class AccessTest(PageTest):
    CTEST_PER_TEST = True

    def box(self, selector="#screen"):
        return self.browser.js(f"""
            const r = document.querySelector('{selector}').getBoundingClientRect();
            return [r.left, r.top, r.width, r.height];""")

    def cell_centre(self, row, col):
        left, top, width, height = self.box()
        return left + (col - 0.5) * width / 80, top + (row - 0.5) * height / 25

    def tap(self, row, col):
        """A finger on the centre of a cell, as a touch screen reports it."""
        x, y = self.cell_centre(row, col)
        send = self.browser.driver.execute_cdp_cmd
        send("Input.dispatchTouchEvent", {"type": "touchStart", "touchPoints": [{"x": x, "y": y}]})
        send("Input.dispatchTouchEvent", {"type": "touchEnd", "touchPoints": []})

    def key_event(self, key, code, text=None):
        """A key as a layout other than the test machine's names it."""
        for kind in ("keyDown", "keyUp"):
            event = {"type": kind, "key": key, "code": code}
            if kind == "keyDown" and text:
                event["text"] = text
            self.browser.driver.execute_cdp_cmd("Input.dispatchKeyEvent", event)

    def pixels(self):
        from PIL import Image
        png = self.browser.driver.find_element("id", "screen").screenshot_as_png
        return Image.open(io.BytesIO(png)).convert("L")

    def source_form(self):
        self.press(Keys.ENTER)
        return self.wait(lambda s: s.text(15, 20, 2) == "▄ ", "the source form")

    def results(self):
        self.enter_worked_example()
        self.press(Keys.ARROW_DOWN, Keys.ARROW_DOWN, Keys.ENTER)
        return self.shows("results_phase_a")

    def open_pictures(self):
        """The pictures below the screen, with the list of single files."""
        self.browser.driver.find_element("id", "show-pictures").click()
        self.browser.driver.find_element("css selector", "#downloads summary").click()
        self.wait(lambda s: self.browser.driver.find_element("css selector", "#downloads a").is_displayed(),
                  "the single files")


def mean(image, box):
    region = image.crop(box)
    data = list(region.getdata())
    return sum(data) / len(data)


class ContrastTheme(AccessTest):
    """Forced colours (Windows' high contrast): the screen drawn as the
    terminal draws it without colours, in the theme's two colours."""

    def test_the_bar_the_marker_and_the_box_lines_stay_visible(self):
        self.browser.driver.execute_cdp_cmd("Emulation.setEmulatedMedia", {
            "features": [{"name": "forced-colors", "value": "active"}]})
        self.assertTrue(self.browser.js("return matchMedia('(forced-colors: active)').matches"))
        time.sleep(0.3)
        image = self.pixels()
        cw, ch = image.width / 80, image.height / 25

        def band(row, first, last):
            return (int((first - 1) * cw), int((row - 1) * ch + 1),
                    int(last * cw), int(row * ch - 1))

        # The bar on entry 1 (row 11) against the items above and below it.
        bar = mean(image, band(11, 20, 61))
        for row in (12, 13):
            self.assertGreater(abs(bar - mean(image, band(row, 20, 61))), 100,
                               f"the bar's row and row {row} look alike")

        # The marker of the EMF cell: its lower half in the text colour.
        self.source_form()
        self.press("1")
        self.wait(lambda s: s.text(15, 20, 3) == "1▄ ", "1 typed")
        time.sleep(0.3)
        image = self.pixels()
        x1, x2 = int(20 * cw + 1), int(21 * cw - 1)
        upper = mean(image, (x1, int(14 * ch + 1), x2, int(14 * ch + ch / 2 - 1)))
        lower = mean(image, (x1, int(14 * ch + ch / 2 + 2), x2, int(15 * ch - 1)))
        self.assertGreater(abs(upper - lower), 100, "the marker cannot be seen")

        # Row 12 of the form, "╟───╫───┬───╫───┬───╢": its single line runs
        # through every junction from column 16 to column 67.
        ground = image.getpixel((int(10 * cw), int(11 * ch + ch / 2)))
        gaps = [x for x in range(int(16 * cw), int(66 * cw))
                if all(abs(image.getpixel((x, y)) - ground) < 100
                       for y in range(int(11 * ch), int(12 * ch)))]
        self.assertEqual(gaps, [], "the line through row 12 is broken")

    def test_the_chosen_load_factor_stays_visible(self):
        self.results()
        self.open_pictures()
        self.browser.driver.execute_cdp_cmd("Emulation.setEmulatedMedia", {
            "features": [{"name": "forced-colors", "value": "active"}]})
        from PIL import Image
        shot = lambda e: Image.open(io.BytesIO(e.screenshot_as_png)).convert("L")
        find = self.browser.driver.find_element
        # The β shown stands out from the others, as the theme marks a
        # choice.
        chosen = shot(find("css selector", "#betas [aria-pressed=true]"))
        other = shot(find("css selector", "#betas [aria-pressed=false]"))
        self.assertGreater(abs(mean(chosen, (4, 4, chosen.width - 4, chosen.height - 4)) -
                               mean(other, (4, 4, other.width - 4, other.height - 4))), 60)


class TextCopy(AccessTest):
    """What a screen reader gets: the rows as text, a polite live region
    and the results as tables."""

    def said(self):
        return self.browser.js("return document.getElementById('screen-said').textContent")

    def test_the_live_region_over_a_whole_session(self):
        region = self.browser.driver.find_element("id", "screen-said")
        self.assertEqual(region.get_attribute("aria-live"), "polite")
        self.assertEqual(region.get_attribute("role"), "status")
        self.wait(lambda s: self.said() == SAY, "the menu said")
        self.browser.js("""
            window.__said = [];
            const said = document.getElementById('screen-said');
            new MutationObserver(() => window.__said.push(said.textContent))
                .observe(said, {childList: true, characterData: true, subtree: true});""")
        emf, rl, xl = "Э.Д.С, Е,В", "Линейный провод, Rл, Ом", "Линейный провод, Xл, Ом"
        rn, xn = "Нейтральный провод, Rн, Ом", "Нейтральный провод, Хн, Ом"
        table = "Таблица из 12 строк — после экрана"
        # One key at a time and what is said after it; None: a text that
        # begins with the second element.
        steps = [
            (Keys.ARROW_DOWN, "Ввод параметров нагрузки, 2 из 4"),
            (Keys.ARROW_UP, "Ввод параметров генераторов и линии, 1 из 4"),
            (Keys.ENTER, f"Окно «Параметры генераторов и линии». {emf}: пусто"),
            ("1", "1"), ("0", "10"), ("0", "100"),
            (Keys.ENTER, f"{rl}: пусто"),
            ("1", "1"), ("0", "10"), ("0", "100"), ("0", "1000"),
            (Keys.ENTER, "Модуль вводимого значения не больше 999 ! Esc"),
            (Keys.ESCAPE, f"{rl}: пусто"),
            (Keys.F1, (None, "Окно «Ввод параметров генераторов»: ")),
            # The form's frame was under the help: its window is said anew.
            (Keys.ESCAPE, f"Окно «Параметры генераторов и линии». {rl}: пусто"),
            ("1", "1"), (Keys.ENTER, f"{xl}: пусто"),
            ("1", "1"), (Keys.ENTER, f"{rn}: пусто"),
            ("2", "2"), (Keys.ENTER, f"{xn}: пусто"),
            ("1", "1"), (Keys.ENTER, "Меню «Проверка», 3 пункта. Принять это, 1 из 3"),
            (Keys.ENTER, SAY),
            (Keys.ARROW_DOWN, "Ввод параметров нагрузки, 2 из 4"),
            (Keys.ENTER, "Окно «Значения сопротивлений ветвей нагрузки». Z1, РЕЗИСТОР, R , Ом: пусто"),
            ("1", "1"), ("0", "10"),
            (Keys.ENTER, "Z1, КОНДЕНСАТОР, Xc, Ом: пусто"),
            (Keys.ENTER, "Z1, КАТУШКА ИНДУКТ., XL, Ом: пусто"),
            (Keys.ENTER, "Z2, РЕЗИСТОР, R , Ом: пусто"),
            (Keys.ENTER, "Z2, КОНДЕНСАТОР, Xc, Ом: пусто"),
            (Keys.ENTER, "Z2, КАТУШКА ИНДУКТ., XL, Ом: пусто"),
            (Keys.ENTER, "Меню «Проверка», 3 пункта. Изменить, 2 из 3"),
            (Keys.ARROW_UP, "Принять это, 1 из 3"),
            (Keys.ENTER, SAY),
            (Keys.ARROW_DOWN, "Ввод параметров нагрузки, 2 из 4"),
            (Keys.ARROW_DOWN, "Вывод результатов, 3 из 4"),
            (Keys.ENTER, f"Фаза А. {table}"),
            (Keys.PAGE_DOWN, f"Фаза B. {table}"),
            (Keys.F5, (None, "Окно: Анализ цепей трехфазного переменного тока Программа")),
            (Keys.ENTER, f"Фаза B. {table}"),
            (Keys.F10, CREDIT_LINE),
        ]
        expected = []
        for key, text in steps:
            self.press(key)
            prefix = text[1] if isinstance(text, tuple) else None
            check = (lambda t, p=prefix: t.startswith(p)) if prefix else (lambda t, w=text: t == w)
            self.wait(lambda s: check(self.said()), f"{text!r} said after {key!r}; said {self.said()!r}")
            expected.append(check)
            if key == Keys.PAGE_DOWN:
                self.tables_are_the_screens()
        history = self.browser.js("return window.__said")
        self.assertEqual(len(history), len(expected), history)
        for said, check in zip(history, expected):
            self.assertTrue(check(said), said)

    def tables_are_the_screens(self):
        """The results pages seen so far as tables, their numbers those of
        the screen: phase A from its fixture, phase B from the screen."""
        tables = self.browser.js("""
            return [...document.querySelectorAll('#screen-tables table')].map(t => [
                t.caption.textContent,
                [...t.tHead.rows[0].cells].map(c => [c.tagName, c.scope, c.textContent]),
                [...t.tBodies[0].rows].map(r => [...r.cells].map(c => c.textContent)),
                r0 = t.tBodies[0].rows[0].cells[0].tagName])""")
        self.assertEqual([t[0] for t in tables], ["Фаза А", "Фаза B"])
        headings = ["Бетта", "U, B", "пси, °", "I, A", "пси, °"]
        for caption, head, body, first in tables:
            self.assertEqual(head, [["TH", "col", h] for h in headings])
            self.assertEqual(first, "TH", "a row's load factor heads it")
        phase_a = golden("results_phase_a")
        screen = self.screen()
        for (caption, _, body, _), rows in [(tables[0], phase_a.text), (tables[1], None)]:
            text = rows or [screen.text(r) for r in range(1, 26)]
            want = [line.replace("▌", " ").replace("▐", " ").replace("║", " ").split()
                    for line in text[9:21]]
            self.assertEqual(body, want, caption)

    def test_the_rows_as_text_and_the_cells_hidden(self):
        rows = lambda: self.browser.js(
            "return [...document.querySelectorAll('#screen-lines > div')].map(d => d.textContent)")
        self.wait(lambda s: len(rows()) == 25 and rows()[10] == "Ввод параметров генераторов и линии",
                  "the menu as text")
        got = rows()
        self.assertEqual(got[0], "F1-ПОМОЩЬ АНАЛИЗ ЦЕПЕЙ ТРЕХФАЗНОГО ТОКА F10-ВЫХОД")
        self.assertEqual(got[9], "Что делать ?")
        self.assertEqual(got[13], "Выход в DOS")
        self.assertEqual(got[24], "ВЫБОР РОДА РАБОТЫ")
        self.assertEqual(got[1:9], [""] * 8)
        # Screen readers see the copy, not 2,000 cells of one character.
        tree = self.browser.driver.execute_cdp_cmd("Accessibility.getFullAXTree", {})["nodes"]
        texts = [n.get("name", {}).get("value", "") for n in tree if not n.get("ignored")]
        self.assertIn("Ввод параметров генераторов и линии", texts)
        self.assertNotIn("╔", texts)
        self.assertEqual(self.browser.js(
            "return [...document.querySelectorAll('#screen > div')]"
            ".filter(s => s.getAttribute('aria-hidden') !== 'true').length"), 0)


class Axe(AccessTest):
    """axe-core over the page's states."""

    def violations(self, state):
        if not os.path.exists(AXE):
            self.fail(f"no axe-core at {AXE}: run scripts/install-deps.sh")
        if not self.browser.js("return !!window.axe"):
            with open(AXE, encoding="utf-8") as f:
                self.browser.js(f.read())
        # The screen's colours are the text mode's sixteen, black on brown
        # among them (4.2 : 1); a contrast theme draws it in the theme's
        # own, and screen readers read its text copy.
        found = self.browser.driver.execute_async_script("""
            const done = arguments[0];
            const own = (v, n) => v.id === 'color-contrast' && n.element.closest('#screen');
            axe.run(document, {resultTypes: ['violations'], elementRef: true}).then(r => done(r.violations
                .map(v => [v.id, v.impact, v.nodes.filter(n => !own(v, n))])
                .filter(([, , nodes]) => nodes.length > 0)
                .map(([id, impact, nodes]) => [id, impact, nodes.map(n => n.target.join(' ')).slice(0, 3)])));""")
        return [f"{state}: {v[0]} ({v[1]}) at {v[2]}" for v in found
                if v[1] in ("serious", "critical")]

    def test_no_serious_or_critical_violation_in_any_state(self):
        found = self.violations("the main menu")
        self.press(Keys.F1)
        self.shows("help_menu_over_main_menu")
        found += self.violations("help")
        self.press(Keys.ESCAPE)
        self.results()
        self.open_pictures()
        found += self.violations("the results with the pictures and the files")
        self.browser.driver.find_element("id", "show-working").click()
        self.wait(lambda s: self.browser.driver.find_element("css selector", "#working .steps math")
                  .is_displayed(), "the working")
        found += self.violations("with the circuit and the steps")
        self.browser.driver.execute_cdp_cmd("Emulation.setTouchEmulationEnabled",
                                            {"enabled": True, "maxTouchPoints": 1})
        found += self.violations("with the buttons")
        self.browser.driver.execute_cdp_cmd("Emulation.setEmulatedMedia", {
            "features": [{"name": "forced-colors", "value": "active"}]})
        found += self.violations("in a contrast theme")
        self.browser.driver.execute_cdp_cmd("Emulation.setEmulatedMedia", {"features": []})
        self.press(Keys.F10)
        self.shows("shell_exit")
        found += self.violations("the exit")
        self.assertEqual(found, [])


class CopyAndPaste(AccessTest):
    def grant_clipboard(self):
        self.browser.driver.execute_cdp_cmd("Browser.grantPermissions", {
            "origin": self.server.url.rstrip("/"),
            "permissions": ["clipboardReadWrite", "clipboardSanitizedWrite"]})

    def clipboard(self, text=None):
        script = ("navigator.clipboard.readText()" if text is None else
                  "navigator.clipboard.writeText(arguments[0]).then(() => '')")
        return self.browser.driver.execute_async_script(
            f"const done = arguments[arguments.length - 1]; {script}.then(done, e => done('failed: ' + e));",
            *([] if text is None else [text]))

    def test_a_selection_copies_lines_of_the_screen(self):
        from selenium.webdriver.common.action_chains import ActionChains
        self.grant_clipboard()
        self.clipboard("nothing yet")
        # From the menu's top left corner (row 10, column 18) to its bottom
        # right one (row 15, column 63), with the mouse.
        screen = self.browser.driver.find_element("id", "screen")
        left, top, width, height = self.box()
        # Each end near the cell's outer edge, where the selection takes in
        # the whole cell.
        at = lambda row, col: (round((col - 1) * width / 80 - width / 2),
                               round((row - 0.5) * height / 25 - height / 2))
        chain = ActionChains(self.browser.driver)
        chain.move_to_element_with_offset(screen, at(10, 18)[0] + 1, at(10, 18)[1]).click_and_hold()
        chain.move_to_element_with_offset(screen, at(15, 64)[0] - 1, at(15, 64)[1]).release().perform()
        ActionChains(self.browser.driver).key_down(Keys.CONTROL).send_keys("c").key_up(Keys.CONTROL).perform()
        menu = golden("shell_main_menu").text
        want = "\n".join([menu[9][17:].rstrip()] + [l.rstrip() for l in menu[10:14]] +
                         [menu[14][:63].rstrip()])
        deadline = time.monotonic() + 5
        while self.clipboard() != want and time.monotonic() < deadline:
            time.sleep(0.1)
        self.assertEqual(self.clipboard(), want)
        # The drag chose nothing.
        self.shows("shell_main_menu")

    def test_ctrl_v_types_the_clipboard(self):
        self.grant_clipboard()
        self.source_form()
        # A number copied with a Russian layout's point, and its line's end.
        self.assertEqual(self.clipboard("1ю5\r\n"), "")
        from selenium.webdriver.common.action_chains import ActionChains
        ActionChains(self.browser.driver).key_down(Keys.CONTROL).send_keys("v").key_up(Keys.CONTROL).perform()
        self.wait(lambda s: s.text(15, 16, 15) == "║   1.5   ║   ▄", "1.5 taken, the next cell")


class Phone(AccessTest):
    """A phone, 390 by 844 CSS pixels at three device pixels each, upright
    and on its side."""

    width, height = 1024, 900

    def setUp(self):
        super().setUp()
        self.addCleanup(lambda: self.browser.driver.execute_cdp_cmd(
            "Emulation.clearDeviceMetricsOverride", {}))

    def phone(self, width, height):
        send = self.browser.driver.execute_cdp_cmd
        send("Emulation.setDeviceMetricsOverride",
             {"width": width, "height": height, "deviceScaleFactor": 3, "mobile": True})
        send("Emulation.setTouchEmulationEnabled", {"enabled": True, "maxTouchPoints": 5})
        self.browser.driver.get(self.server.url)
        self.shows("shell_main_menu")

    def layout(self):
        return self.browser.js("""
            const box = e => { const r = e.getBoundingClientRect();
                               return [r.left, r.top, r.right, r.bottom]; };
            const v = visualViewport;
            return {
              text: parseFloat(getComputedStyle(document.querySelector('#screen > div > span')).fontSize),
              screen: box(document.getElementById('screen')),
              keys: box(document.getElementById('touch-keys')),
              buttons: [...document.querySelectorAll('#touch-keys button')].map(box),
              view: [v.offsetLeft, v.offsetTop, v.offsetLeft + v.width, v.offsetTop + v.height, v.scale],
              frame: [document.getElementById('frame').scrollWidth,
                      document.getElementById('frame').clientWidth],
            };""")

    def buttons_in_view(self, layout, what):
        left, top, right, bottom, scale = layout["view"]
        for b in layout["buttons"]:
            self.assertTrue(left - 0.5 <= b[0] and b[2] <= right + 0.5 and
                            top - 0.5 <= b[1] and b[3] <= bottom + 0.5, f"a button out of view {what}: {b}")
            # 44 CSS pixels on the glass, whatever the zoom.
            self.assertGreaterEqual(min(b[2] - b[0], b[3] - b[1]) * scale, 44 - 0.01, what)

    def test_upright_and_on_its_side_the_text_is_readable_and_the_buttons_in_view(self):
        for width, height in [(390, 844), (844, 390)]:
            what = f"at {width}x{height}"
            self.phone(width, height)
            layout = self.layout()
            self.assertGreaterEqual(layout["text"], 10, what)
            self.buttons_in_view(layout, what)
            screen, keys = layout["screen"], layout["keys"]
            self.assertGreaterEqual(screen[0], 0, f"column 1 cut {what}")
            if width < height:
                # Below the screen, which scrolls sideways under the buttons.
                self.assertGreaterEqual(keys[1], screen[3] - 0.5, what)
                self.assertGreater(layout["frame"][0], layout["frame"][1], what)
                self.browser.js("document.getElementById('frame').scrollLeft = 1000")
                time.sleep(0.2)
                scrolled = self.layout()
                self.assertLess(scrolled["screen"][0], 0, "the screen did not scroll")
                self.assertEqual(scrolled["keys"], keys, "the buttons moved with it")
            else:
                # Beside it, and all of the screen in view.
                self.assertGreaterEqual(keys[0], screen[2] - 0.5, what)
                self.assertLessEqual(screen[3], height + 0.5, what)
                self.assertLessEqual(layout["frame"][0], layout["frame"][1], what)
            # Two fingers zoom the page; the buttons stay.
            self.browser.driver.execute_cdp_cmd("Emulation.setPageScaleFactor", {"pageScaleFactor": 2.5})
            self.wait(lambda s: self.layout()["view"][4] == 2.5, "the zoom")
            time.sleep(0.2)
            self.buttons_in_view(self.layout(), what + ", zoomed")
            self.browser.driver.execute_cdp_cmd("Emulation.setPageScaleFactor", {"pageScaleFactor": 1})

    def test_the_results_bar_beside_the_buttons(self):
        # The bar under the screen stays clear of the fixed buttons, in view
        # without scrolling, its controls big enough for a finger.
        for width, height in [(390, 844), (844, 390)]:
            what = f"at {width}x{height}"
            self.phone(width, height)
            self.results()
            self.wait(lambda s: self.browser.driver.find_element("id", "report-bar").is_displayed(), "the bar")
            layout = self.layout()
            bar = self.browser.js("""
                const r = document.getElementById('report-bar').getBoundingClientRect();
                return [r.left, r.top, r.right, r.bottom, ...[...document.querySelectorAll(
                    '#report-bar button, #report-bar a')].map(b => b.getBoundingClientRect().height)];""")
            keys = layout["keys"]
            self.assertGreaterEqual(bar[1], layout["screen"][3] - 0.5, f"the bar over the screen {what}")
            if width < height:
                self.assertLessEqual(bar[3], keys[1] + 0.5, f"the bar under the buttons {what}")
            else:
                self.assertLessEqual(bar[2], keys[0] + 0.5, f"the bar under the buttons {what}")
                self.assertLessEqual(bar[3], height + 0.5, f"the bar out of view {what}")
            self.assertGreaterEqual(layout["text"], 10, what)
            self.assertEqual(len(bar) - 4, 4, what)  # pictures, working, ZIP, report
            self.assertGreaterEqual(min(bar[4:]), 44, what)

    def test_a_tap_on_each_menu_item_and_dialog_item_chooses_it(self):
        self.phone(844, 390)
        bar_on = lambda row: lambda s: s.cell(row, 20)[1:3] == (0, 7) and s.text(10, 35, 10) == "Что делать"
        # Entry 3 without data: the message; a tap on its "< Esc >".
        self.tap(13, 40)
        self.shows("shell_data_incomplete")
        self.tap(15, 45)
        self.wait(bar_on(13), "the menu, its bar on entry 3")
        # Entry 1, from below the bar: the source form, then a tap on each
        # item of its check dialog.
        self.tap(11, 25)
        self.wait(lambda s: s.text(15, 20, 2) == "▄ ", "the source form")
        self.enter("100", "1", "1", "2", "1")
        self.wait(lambda s: s.text(20, 52, 11) == "Принять это", "the check dialog")
        self.tap(22, 50)  # repeat the input
        self.wait(lambda s: s.text(15, 16, 15) == "║   ▄     ║    ", "a fresh form")
        self.enter("100", "1", "1", "2", "1")
        self.wait(lambda s: s.cell(22, 45)[1:3] == (0, 7), "the check dialog on repeat")
        self.tap(21, 60)  # change an element
        self.wait(lambda s: "Введите номер элемента:" in s.text(21), "the element window")
        self.enter("1", "100")
        self.wait(lambda s: s.cell(21, 45)[1:3] == (0, 7), "the check dialog on change")
        self.tap(20, 55)  # accept
        self.wait(bar_on(11), "the menu, its bar on entry 1")
        # Entry 2: the load form.
        self.tap(12, 30)
        self.wait(lambda s: s.text(12, 22, 2) == "▄ ", "the load form")
        self.enter("10", "", "", "", "", "")
        self.wait(lambda s: s.cell(21, 45)[1:3] == (0, 7), "the load check dialog")
        self.tap(20, 55)
        self.wait(bar_on(11), "the menu after the load")
        # The title line's F1, the help's Esc, and entry 4: the exit.
        self.tap(1, 5)
        self.shows("help_menu_over_main_menu")
        self.tap(20, 68)
        self.shows("shell_main_menu")
        self.tap(14, 40)
        self.shows("shell_exit")


class Layouts(AccessTest):
    """The point's and comma's keys under a Russian layout, and the
    focus after a click."""

    def test_the_point_under_a_russian_layout(self):
        self.source_form()
        # The physical point and comma keys, named "ю" and "б".
        self.press("1")
        self.key_event("ю", "Period", "ю")
        self.press("5")
        self.wait(lambda s: s.text(15, 20, 4) == "1.5▄", "1ю5 by the point's key")
        self.press(Keys.ENTER, "2")
        self.key_event("б", "Comma", "б")
        self.press("5")
        self.wait(lambda s: s.text(15, 30, 4) == "2.5▄", "2б5 by the comma's key")
        # The letter itself, from whatever key: the program takes it too.
        self.press(Keys.ENTER, "1", "ю", "5")
        self.wait(lambda s: s.text(15, 39, 4) == "1.5▄", "1ю5 as typed")
        self.press(Keys.ENTER)
        self.wait(lambda s: s.text(15, 16, 32) == "║   1.5   ║   2.5   │  1.5    ║ ",
                  "the three values")

    def test_keys_go_back_to_the_program_after_a_click_on_a_link(self):
        self.results()
        self.open_pictures()
        links = self.browser.driver.find_elements("css selector", "#downloads a")
        self.assertTrue(links)
        links[0].click()
        self.press(Keys.PAGE_DOWN)
        self.wait(lambda s: s.text(6, 37, 8) == " Фаза B ", "phase B after the click")
        # A click on the page around the screen, then Enter and Esc.
        self.browser.driver.find_element("css selector", "#pictures h2").click()
        self.press(Keys.ESCAPE)
        self.shows("shell_main_menu", cells=lambda r, c: r not in (11, 13))
        self.wait(lambda s: s.cell(13, 20)[1:3] == (0, 7), "the bar on entry 3")

    def test_tab_moves_among_the_page_controls_outside_the_screen(self):
        self.results()
        active = lambda: self.browser.js(
            "const e = document.activeElement; return e.id || e.textContent")
        before = self.screen()
        # Shift+Tab leaves the screen for the last of the bar's controls;
        # Tab and Shift+Tab then go from one to the next, Enter works the
        # control, and PgDn scrolls the page.
        from selenium.webdriver.common.action_chains import ActionChains

        def back():
            ActionChains(self.browser.driver).key_down(Keys.SHIFT).send_keys(Keys.TAB).key_up(Keys.SHIFT).perform()

        bar = ["show-pictures", "show-working", "zip", "printable"]
        for control in reversed(bar):
            back()
            self.assertEqual(active(), control)
        for control in bar[1:]:
            self.press(Keys.TAB)
            self.assertEqual(active(), control)
        for _ in bar[1:]:
            back()
        self.press(Keys.ENTER)
        self.wait(lambda s: self.browser.driver.find_element("id", "pictures").is_displayed(),
                  "the pictures opened from the keyboard")
        self.assertEqual(active(), "show-pictures")
        self.browser.js("window.scrollTo(0, 0)")
        self.press(Keys.PAGE_DOWN)
        self.wait(lambda s: self.browser.js("return scrollY") > 0, "the page scrolled")
        time.sleep(0.3)
        self.assertEqual(self.screen(), before, "the program got the keys")
        # Esc goes back to the screen, and the program's keys with it.
        self.press(Keys.ESCAPE)
        self.assertEqual(active(), "screen")
        self.press(Keys.PAGE_DOWN)
        self.wait(lambda s: s.text(6, 37, 8) == " Фаза B ", "phase B")


class SmallThings(AccessTest):
    width, height = 1280, 800

    def test_a_warning_before_leaving_once_a_value_is_typed(self):
        leave = "const e = new Event('beforeunload', {cancelable: true}); " \
                "dispatchEvent(e); return e.defaultPrevented"
        self.assertFalse(self.browser.js(leave), "a warning with nothing typed")
        self.source_form()
        self.assertFalse(self.browser.js(leave), "a warning for an empty form")
        self.press("2")
        self.wait(lambda s: s.text(15, 20, 2) == "2▄", "2 typed")
        self.wait(lambda s: self.browser.js(leave), "the warning")
        # After the exit nothing is left to lose.
        self.press(Keys.F10)
        self.shows("shell_exit")
        self.assertFalse(self.browser.js(leave), "a warning at the exit")

    def test_a_favicon_and_touch_sized_downloads(self):
        icon = self.browser.driver.execute_async_script("""
            const done = arguments[0];
            const link = document.querySelector('link[rel=icon]');
            const image = new Image();
            image.onload = () => done([link.type, image.naturalWidth, image.naturalHeight]);
            image.onerror = () => done(null);
            image.src = link.href;""")
        self.assertIsNotNone(icon, "the favicon does not load")
        self.assertEqual(icon[0], "image/svg+xml")
        self.assertGreater(icon[1], 0)
        self.results()
        self.browser.driver.execute_cdp_cmd("Emulation.setTouchEmulationEnabled",
                                            {"enabled": True, "maxTouchPoints": 1})
        self.open_pictures()
        sizes = self.browser.js("""return [...document.querySelectorAll(
                '#report-bar button, #report-bar a, #betas button, #downloads summary, #downloads a')]
            .map(a => { const r = a.getBoundingClientRect(); return [r.width, r.height]; });""")
        self.assertGreater(len(sizes), 30)
        self.assertGreaterEqual(min(h for _, h in sizes), 44)
        self.assertGreaterEqual(min(w for w, _ in sizes), 44)

    def test_the_screen_fitted_again_when_the_pictures_bring_a_scroll_bar(self):
        # The window's own frame aside: a room of 1280 by 800.
        inner = self.browser.js("return [innerWidth, innerHeight]")
        self.browser.driver.set_window_size(2 * 1280 - inner[0], 2 * 800 - inner[1])
        self.wait(lambda s: self.browser.js("return [innerWidth, innerHeight]") == [1280, 800],
                  "a room of 1280 by 800")
        fits = """const r = document.getElementById('screen').getBoundingClientRect();
                  const root = document.documentElement;
                  return [r.left, r.right, root.clientWidth, innerWidth, root.scrollWidth];"""
        left, right, room, window_width, _ = self.browser.js(fits)
        self.assertEqual(room, window_width, "a scroll bar before the results")
        self.assertEqual(right - left, 1280, "the screen fills the width")
        self.results()
        self.browser.driver.find_element("id", "show-pictures").click()
        self.wait(lambda s: self.browser.js(fits)[2] < window_width, "the scroll bar")
        self.wait(lambda s: self.browser.js(fits)[1] <= self.browser.js(fits)[2], "the screen fitted")
        left, right, room, _, scroll_width = self.browser.js(fits)
        self.assertGreaterEqual(left, 0, "column 1 cut")
        self.assertLessEqual(scroll_width, room, "a horizontal scroll bar")


class Drawing(AccessTest):
    """The browser backend's chart of every code: crossings and blinking."""

    site = os.environ.get("THREEPHASE_PROBE", "")

    def loaded(self):
        self.wait(lambda s: s.text(18, 1, 13) == "browser probe", "the probe's chart")

    def test_double_crossings_as_a_font_draws_them(self):
        image = self.pixels()
        cw, ch = image.width / 80, image.height / 25

        def lit(code, dx, dy):
            """Whether the point (dx, dy) of the cell, in eighths of its width
            and sixteenths of its height, is drawn."""
            row, col = code // 16, code % 16
            return image.getpixel((int((col + dx / 8) * cw), int((row + dy / 16) * ch))) > 100

        # Between the double lines, on the single line: "╫" (D7) and "╪"
        # (D8) go through; "╢" (B6) and "╧" (CF) stop at the near line.
        self.assertTrue(lit(0xD7, 4, 8), "╫: a gap between the double lines")
        self.assertTrue(lit(0xD8, 4, 8), "╪: a gap between the double lines")
        self.assertFalse(lit(0xB6, 4, 8), "╢ runs through")
        self.assertFalse(lit(0xCF, 4, 8), "╧ runs through")
        # and the doubles still run the whole cell.
        for dx, dy in [(2.5, 1), (5.5, 15)]:
            self.assertTrue(lit(0xD7, dx, dy), f"╫ at {dx}, {dy}")
        for dx, dy in [(1, 6.5), (7, 9.5)]:
            self.assertTrue(lit(0xD8, dx, dy), f"╪ at {dx}, {dy}")

    def test_cells_that_begin_to_blink_later_blink_with_the_others(self):
        # The chart's blinking cells, then more of them half a blink later.
        self.browser.js("""
            const painted = window.threephaseScreen.painted;
            window.__later = Uint16Array.from(painted);
            for (let i = 23 * 80; i < 23 * 80 + 10; ++i) window.__later[i] = 0x8f23;""")
        time.sleep(0.267)
        self.browser.js("Module.page.present(window.__later, 20, 5, 1)")
        time.sleep(0.1)
        # At each moment every blinking cell, and the cursor, shows alike.
        states = set()
        for _ in range(12):
            shown = self.browser.js("""
                const spans = [...document.querySelectorAll('#screen span.k')];
                const cells = spans.map(s => getComputedStyle(s).color !== 'rgba(0, 0, 0, 0)');
                const cursor = getComputedStyle(document.getElementById('cursor')).opacity !== '0';
                return [spans.length, [...new Set(cells)], cursor];""")
            count, looks, cursor = shown
            self.assertGreater(count, 10)
            self.assertEqual(len(looks), 1, "blinking cells out of phase")
            self.assertEqual(looks[0], cursor, "the cursor out of phase")
            states.add(cursor)
            time.sleep(0.09)
        self.assertEqual(states, {True, False}, "nothing blinked")


if __name__ == "__main__":
    unittest.main()
