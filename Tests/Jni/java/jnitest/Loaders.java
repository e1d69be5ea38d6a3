package jnitest;

import java.io.File;
import java.net.MalformedURLException;
import java.net.URL;
import java.net.URLClassLoader;

/** Class loaders and threads as the native tests need them. */
public final class Loaders {
    private Loaders() {}

    /** A loader for a folder of classes that is not on the class path, like an app's own loader. */
    public static ClassLoader forFolder(String folder) throws MalformedURLException {
        return new URLClassLoader(new URL[] {new File(folder).toURI().toURL()}, Loaders.class.getClassLoader());
    }

    /** A loader for a folder of classes that sees nothing of the class path, the JDK aside. */
    public static ClassLoader isolatedForFolder(String folder) throws MalformedURLException {
        return new URLClassLoader(new URL[] {new File(folder).toURI().toURL()}, null);
    }

    public static boolean threadExists(String name) {
        return Thread.getAllStackTraces().keySet().stream().anyMatch(t -> t.getName().equals(name));
    }
}
