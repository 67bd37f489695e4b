// The COM rules of the server library, exercised through dlopen.
#include "thumbnail/server/OVPThumb.h"

#include "thumbnail/testing/LoadedServer.h"

using OVPThumb = LoadedServer;

// out starts non-null so each check below sees the failed call clear it to null.
TEST_F(OVPThumb, ClassObjectOnlyForItsClassAndInterfaces) {
  void* out = reinterpret_cast<void*>(1);
  // A class id that differs from CLSID_OVPThumb in its last byte alone, so the class check must
  // compare the whole id.
  const CLSID other = {0x5D3C8A41, 0x7E92, 0x4B06, {0xA1, 0xF4, 0xC9, 0x3B, 0x27, 0xE6, 0xD0, 0x59}};
  EXPECT_EQ(m_server.GetClassObject(other, IID_IClassFactory, &out), CLASS_E_CLASSNOTAVAILABLE);
  EXPECT_EQ(out, nullptr);
  out = reinterpret_cast<void*>(1);
  // The thumbnail object's interfaces are not the factory's, so asking the class object for them
  // fails with E_NOINTERFACE.
  for (const IID* iid : {&IID_IExtractImage, &IID_IPersistFile, &IID_IRunnableTask}) {
    EXPECT_EQ(m_server.GetClassObject(CLSID_OVPThumb, *iid, &out), E_NOINTERFACE);
    EXPECT_EQ(out, nullptr);
  }
  // The AddRef and Release around the query in DllGetClassObject are what destroy each refused
  // factory here; without them it would stay counted.
  EXPECT_EQ(m_server.CanUnloadNow(), S_OK) << "a refused factory is not left alive";
}

// The factory comes back holding one reference, so AddRef reports 2 and Release 1; a successful
// QueryInterface adds one more and returns the same pointer.
TEST_F(OVPThumb, FactoryReferenceCountsAndQueries) {
  IClassFactory* f = nullptr;
  ASSERT_EQ(m_server.GetClassObject(CLSID_OVPThumb, IID_IUnknown, reinterpret_cast<void**>(&f)), S_OK);
  EXPECT_EQ(f->AddRef(), 2u);
  EXPECT_EQ(f->Release(), 1u);
  void* same = nullptr;
  EXPECT_EQ(f->QueryInterface(IID_IClassFactory, &same), S_OK);
  EXPECT_EQ(same, f);
  EXPECT_EQ(f->Release(), 1u);
  void* out = reinterpret_cast<void*>(1);
  EXPECT_EQ(f->QueryInterface(IID_IExtractImage, &out), E_NOINTERFACE);
  EXPECT_EQ(out, nullptr);
  // LockServer succeeds, but the final Release still brings the library's count to 0, because
  // locking is not counted.
  EXPECT_EQ(f->LockServer(TRUE), S_OK);
  EXPECT_EQ(m_server.CanUnloadNow(), S_FALSE) << "the factory lives";
  EXPECT_EQ(f->Release(), 0u);
  EXPECT_EQ(m_server.CanUnloadNow(), S_OK) << "LockServer does not hold the library";
}

// The count covers factories and thumbnail objects alike, so unloading waits for whichever is
// released last; both orders are checked.
TEST_F(OVPThumb, UnloadOnlyWhenNoFactoryOrObjectLives) {
  ComPtr<IClassFactory> factory = Factory();
  ComPtr<IExtractImage> thumbnail;
  ASSERT_EQ(factory->CreateInstance(nullptr, IID_IExtractImage, thumbnail.Out()), S_OK);
  EXPECT_EQ(m_server.CanUnloadNow(), S_FALSE);
  factory.Reset();
  EXPECT_EQ(m_server.CanUnloadNow(), S_FALSE) << "the thumbnail object lives";
  thumbnail.Reset();
  EXPECT_EQ(m_server.CanUnloadNow(), S_OK);

  // In the other order as well.
  factory = Factory();
  ASSERT_EQ(factory->CreateInstance(nullptr, IID_IRunnableTask, thumbnail.Out()), S_OK);
  thumbnail.Reset();
  EXPECT_EQ(m_server.CanUnloadNow(), S_FALSE) << "the factory lives";
  factory.Reset();
  EXPECT_EQ(m_server.CanUnloadNow(), S_OK);
}

// A non-null outer object is refused with CLASS_E_NOAGGREGATION, and an interface the object lacks
// gives E_NOINTERFACE; in both cases the half-made object is released.
TEST_F(OVPThumb, CreateInstanceRefusesAggregationAndUnknownInterfaces) {
  ComPtr<IClassFactory> factory = Factory();
  void* out = reinterpret_cast<void*>(1);
  EXPECT_EQ(factory->CreateInstance(factory.Get(), IID_IUnknown, &out), CLASS_E_NOAGGREGATION);
  EXPECT_EQ(out, nullptr);
  out = reinterpret_cast<void*>(1);
  EXPECT_EQ(factory->CreateInstance(nullptr, IID_IClassFactory, &out), E_NOINTERFACE);
  EXPECT_EQ(out, nullptr);
  factory.Reset();
  EXPECT_EQ(m_server.CanUnloadNow(), S_OK) << "the refused object was destroyed";
}

// COM identity: QueryInterface for IUnknown through any of the three interfaces returns the one
// pointer the object was created under.
TEST_F(OVPThumb, ThumbnailInterfacesShareOneIdentity) {
  ComPtr<IClassFactory> factory = Factory();
  ComPtr<IPersistFile> file;
  ASSERT_EQ(factory->CreateInstance(nullptr, IID_IUnknown, file.Out()), S_OK);
  ComPtr<IExtractImage> extract;
  ComPtr<IRunnableTask> task;
  ASSERT_EQ(file->QueryInterface(IID_IExtractImage, extract.Out()), S_OK);
  ASSERT_EQ(extract->QueryInterface(IID_IRunnableTask, task.Out()), S_OK);
  IUnknown* via[] = {file.Get(), extract.Get(), task.Get()};
  for (IUnknown* i : via) {
    ComPtr<IUnknown> unknown;
    ASSERT_EQ(i->QueryInterface(IID_IUnknown, unknown.Out()), S_OK);
    EXPECT_EQ(static_cast<void*>(unknown.Get()), static_cast<void*>(file.Get()));
    void* out = reinterpret_cast<void*>(1);
    EXPECT_EQ(i->QueryInterface(IID_IClassFactory, &out), E_NOINTERFACE);
    EXPECT_EQ(out, nullptr);
  }
  // One count for the three: 3 held, one more and one less.
  EXPECT_EQ(task->AddRef(), 4u);
  EXPECT_EQ(file->Release(), 3u);
}

// GetLocation answers E_PENDING, overwrites the flags with the same three whether 0 or all bits
// came in, and sets priority to 1.
TEST_F(OVPThumb, LocationAnswersPendingWithFixedFlags) {
  ComPtr<IClassFactory> factory = Factory();
  ComPtr<IExtractImage> extract;
  ASSERT_EQ(factory->CreateInstance(nullptr, IID_IExtractImage, extract.Out()), S_OK);
  for (DWORD given : {DWORD{0}, DWORD{0xFFFFFFFF}}) {
    DWORD priority = 99, flags = given;
    const SIZE size{96, 96};
    EXPECT_EQ(extract->GetLocation(nullptr, 0, &priority, &size, 32, &flags), E_PENDING);
    EXPECT_EQ(flags, IEIFLAG_ASYNC | IEIFLAG_CACHE | IEIFLAG_ASPECT);
    EXPECT_EQ(priority, 1u);
  }
  const SIZE size{1, 1};
  // Null priority and flags pointers are accepted.
  EXPECT_EQ(extract->GetLocation(nullptr, 0, nullptr, &size, 32, nullptr), E_PENDING);

  ComPtr<IPersistFile> file;
  ASSERT_EQ(extract->QueryInterface(IID_IPersistFile, file.Out()), S_OK);
  CLSID clsid{};
  char* name = nullptr;
  // Of IPersistFile only IsDirty (S_FALSE) and Load answer; Load refuses a null name with
  // E_POINTER and a 5000-character one with E_INVALIDARG.
  EXPECT_EQ(file->GetClassID(&clsid), E_NOTIMPL);
  EXPECT_EQ(file->IsDirty(), S_FALSE);
  EXPECT_EQ(file->Save("x.ovp", TRUE), E_NOTIMPL);
  EXPECT_EQ(file->SaveCompleted("x.ovp"), E_NOTIMPL);
  EXPECT_EQ(file->GetCurFile(&name), E_NOTIMPL);
  EXPECT_EQ(file->Load(nullptr, 0), E_POINTER);
  EXPECT_EQ(file->Load(std::string(5000, 'a').c_str(), 0), E_INVALIDARG);
  ComPtr<IRunnableTask> task;
  ASSERT_EQ(extract->QueryInterface(IID_IRunnableTask, task.Out()), S_OK);
  // IRunnableTask is present but inert: every control call is E_NOTIMPL, and IsRunning reports not
  // running.
  EXPECT_EQ(task->Run(), E_NOTIMPL);
  EXPECT_EQ(task->Kill(FALSE), E_NOTIMPL);
  EXPECT_EQ(task->Suspend(), E_NOTIMPL);
  EXPECT_EQ(task->Resume(), E_NOTIMPL);
  EXPECT_EQ(task->IsRunning(), IRTIR_TASK_NOT_RUNNING);
}
