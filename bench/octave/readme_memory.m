function readme_memory()
% README_MEMORY  The memory bullet: the peak resident size that the seven imaging
% plug-ins and floatwave add per A-line or per point, against their estimates,
% measured in child Octaves by the end-to-end test that holds them to it (it fails
% when a figure leaves the README's bounds).
  test_peak_memory();
end
