#!/usr/bin/python3
# SPDX-License-Identifier: MIT
"""Writes docs/example-report.png: the top of the bundled example's report, named, as
headless Chromium shows it.

Usage: tools/screenshot_report.py [OUTPUT.png]   (default: docs/example-report.png)

Needs Debian's chromium, chromium-driver and python3-selenium. The report is made from
a copy of example/ (its prices, names, dates and both matrices) in a temporary directory, so
the example itself is not touched.
"""

import base64
import os
import shutil
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
SOURCE = os.path.dirname(HERE)
EXAMPLE = os.path.join(SOURCE, "example")
REPORT = os.path.join(SOURCE, "commands", "price_correlation_report")
WIDTH, HEIGHT = 1400, 1900


def browser(scratch):
    """A headless Chromium under Selenium, with a profile of its own in SCRATCH."""
    from selenium import webdriver
    from selenium.webdriver.chrome.service import Service

    options = webdriver.ChromeOptions()
    options.binary_location = "/usr/bin/chromium"
    for argument in ("--headless", "--disable-gpu", "--no-first-run",
                     "--disable-background-networking", "--disable-component-update",
                     "--disable-sync", "--hide-scrollbars", "--force-device-scale-factor=1",
                     f"--user-data-dir={os.path.join(scratch, 'profile')}",
                     f"--window-size={WIDTH},{HEIGHT}"):
        options.add_argument(argument)
    if os.geteuid() == 0:
        # Chromium's sandbox refuses to start as root.
        options.add_argument("--no-sandbox")
    return webdriver.Chrome(service=Service("/usr/bin/chromedriver"), options=options)


def main(arguments):
    output = arguments[0] if arguments else os.path.join(SOURCE, "docs", "example-report.png")
    with tempfile.TemporaryDirectory() as scratch:
        run = os.path.join(scratch, "example")
        os.mkdir(run)
        for name in ("pricesperday.txt", "names.txt", "dates.txt", "cross.txt", "distance.txt"):
            shutil.copy(os.path.join(EXAMPLE, name), run)
        subprocess.run([REPORT, run], check=True, stdout=subprocess.DEVNULL)
        driver = browser(scratch)
        try:
            driver.get("file://" + os.path.join(run, "report.html"))
            # A cell hovered, so that the picture shows what hovering gives.
            from selenium.webdriver.common.action_chains import ActionChains
            cell = driver.find_element("css selector", '#rho-map rect[data-r="10"][data-c="12"]')
            ActionChains(driver).move_to_element(cell).perform()
            shot = driver.execute_cdp_cmd("Page.captureScreenshot", {
                "format": "png", "captureBeyondViewport": True,
                "clip": {"x": 0, "y": 0, "width": WIDTH, "height": HEIGHT, "scale": 1}})
        finally:
            driver.quit()
    with open(output, "wb") as file:
        file.write(base64.b64decode(shot["data"]))
    print(f"written: {output}")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
